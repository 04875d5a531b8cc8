// Conversion of an Intel-style 8080/8085 source (the Intel assembler's
// dialect and its CP/M and MACRO-80 cousins, or the AS macro assembler's
// syntax) into as85's dialect, one output
// line for each input line (a data statement's parts take a line each) and
// the expansions of macros after their calls,
// on text in memory: the command line and the playground both call convert().
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace as85conv {

enum class Dialect { Intel, Cpm, M80, As };

// "intel", "cpm", "m80" or "as" (the AS macro assembler's syntax for the 8080/8085).
std::optional<Dialect> dialectNamed(std::string_view name);

struct Refused {
    std::size_t line = 0;  // 1-based
    std::string reason;
};

struct Conversion {
    std::string text;              // the converted source; meaningless when refused is not empty
    std::vector<std::size_t> lines;  // for each line of text, the source line it comes from
    std::vector<Refused> refused;  // every line that cannot be converted exactly, in order
    std::vector<Refused> notes;    // lines converted as written that may not say what their author meant
};

// Lines end at a line feed (a carriage return before it is kept as the
// line's ending), or at a carriage return in a text without line feeds; a
// Ctrl-Z ends the text, as it does a CP/M file.
Conversion convert(std::string_view source, Dialect dialect);

// The line of the user's source (from 1) that line convertedLine (from 1)
// of the converted text stands for: what the user is shown of the
// assembler's messages, breakpoints and the current line; 0 for a line the
// text does not have.
std::size_t sourceLineOf(const Conversion& conversion, std::size_t convertedLine);

}  // namespace as85conv
