// Reading a source into lines, and the text work of macros: finding a
// line's label and operation without reading its operands (a macro body
// holds '&' and '<...>', which are no tokens of the dialect), splitting a
// call's arguments, and putting arguments and LOCAL names in place of the
// parameters. Which lines repeat and when is the converter's pass to decide,
// since REPT counts and IF inside a body depend on values.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "as85conv/convert.h"

namespace as85conv {

// A line to convert: one of the source, or one a macro generated.
struct SourceLine {
    std::string text;    // without its ending
    std::string ending;  // what ends it in the output: "\n", "\r\n", or "" for a last line without one
    std::size_t line = 0;  // the source line it comes from, 1-based
    std::string origin;    // for a generated line: the macro and the line that called it
};

// Lines end at a line feed (a carriage return before it is kept as the
// line's ending); a file with carriage returns and no line feed at all has
// them for line ends. A Ctrl-Z ends the text, as it does a CP/M file.
std::vector<SourceLine> readLines(std::string_view source);

// The start of a statement, read word by word: an optional label (a name with
// one or two colons, or a name without one before a second word), and the
// operation word. Words are upper case; empty when absent.
struct Heading {
    std::string first;         // the first word, when the line starts with a name
    std::string second;        // the word after it, when there is one
    bool firstHasColon = false;
    std::size_t firstBegin = 0;
    std::size_t firstEnd = 0;   // after the colons, when it has them
    std::size_t secondBegin = 0;
    std::size_t secondEnd = 0;
};

Heading headingOf(std::string_view line, Dialect dialect);

// Where the comment begins: the first ';' outside strings and <...>, or the line's length.
std::size_t commentStart(std::string_view line, std::size_t from, Dialect dialect);

// The text from `from` up to the comment, without blanks around it.
std::string_view operandText(std::string_view line, std::size_t from, Dialect dialect);

// Arguments separated by commas; <...> keeps commas and blanks and loses its
// brackets; quoted strings keep their quotes; %expression is replaced by its
// value from `valueOf`, written in decimal.
std::vector<std::string> splitArguments(std::string_view text, Dialect dialect,
                                        const std::function<unsigned(std::string_view)>& valueOf);

// The line with each parameter, as a whole name outside strings and
// comments, replaced by its argument; a '&' beside a parameter joins it to
// the text next to it and goes. Inside strings a parameter is replaced only
// where a '&' marks it. Keys of `arguments` are upper case.
std::string substitute(std::string_view line, const std::map<std::string, std::string>& arguments, Dialect dialect);

}  // namespace as85conv
