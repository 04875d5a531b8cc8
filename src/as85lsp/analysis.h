// One buffer assembled in-process and read back: its diagnostics on the
// user's own lines, its tokens, and the values the assembler gave its names.
// In another dialect the buffer is converted first by the converter's own
// code, and the diagnostics are mapped back through the converter's line map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "as85conv/convert.h"
#include "as85lsp/source_text.h"
#include "sim/cpu.h"

namespace as85lsp {

// The dialect a buffer is written in: this assembler's, or one the
// converter reads.
struct Dialect {
    std::optional<as85conv::Dialect> converted;  // empty: this assembler's
    bool operator==(const Dialect&) const = default;
};

// "as85" or "auto" (this dialect, an Intel-style source told apart by the
// assembler's note), or a name the converter knows; nullopt for any other.
std::optional<Dialect> dialectNamed(std::string_view name);

// The dialect of a document the client names by its language: AS for
// "as85-as"; for "as85-intel" the member of the Intel family the setting
// names, Intel when it names none; the setting for any other language.
Dialect dialectOfLanguage(std::string_view languageId, Dialect setting);

enum class Severity : std::uint8_t { Error = 1, Warning = 2, Information = 3 };

struct Diagnostic {
    std::size_t line = 0;  // from 0
    std::size_t begin = 0;                 // byte columns; the whole line by default
    std::size_t end = std::string::npos;
    Severity severity = Severity::Error;
    std::string code;      // the error letter; empty for a note or a refusal
    std::string message;
};

// Four hex digits and H, as the listing shows a value: 0009H.
std::string hexWord(unsigned value);

// A name of the listing's symbol table.
struct NameValue {
    std::optional<std::uint16_t> value;  // nullopt: never defined
    char kind = ' ';                     // ' ' absolute, '"' relocatable, 'E' external
    bool assigned = false;
};

struct Analysis {
    std::vector<Diagnostic> diagnostics;
    std::vector<Token> tokens;
    std::map<std::string, NameValue> names;  // by nameKey
    bool intelStyle = false;  // the assembler's note says the source looks Intel-style
};

// fileName is the buffer's name, for messages only; nothing is written
// beside it. The assembler is the 8085's whatever the model; for the 8080 a
// mnemonic the 8080 lacks (RIM, SIM) also draws a warning on its word.
Analysis analyze(std::string_view text, Dialect dialect, std::string_view fileName,
                 sim::Model model = sim::Model::I8085);

// The index of the token under a position (line from 0, byte column), or
// of the token that ends right there; nullopt over blanks.
std::optional<std::size_t> tokenAt(const std::vector<Token>& tokens, std::size_t line, std::size_t column);

// Markdown for a hover on the token: a mnemonic's or directive's
// description, a name's value and definition, a number in hex, decimal and
// binary. Empty when there is nothing to say. A mnemonic's T-states are
// shown for the model first.
std::string hoverText(const Analysis& analysis, const std::vector<std::string_view>& lines, const Token& token,
                      sim::Model model = sim::Model::I8085);

// The tokens that define the name (labels and assignments), and every
// token that is the name.
std::vector<const Token*> definitionsOf(const Analysis& analysis, const std::string& key);
std::vector<const Token*> occurrencesOf(const Analysis& analysis, const std::string& key);

// Why a rename of key to newName is refused; empty when it may go ahead.
std::string renameRefusal(const Analysis& analysis, const std::string& key, std::string_view newName);

// Runs of two or more lines that hold only a comment: first and last line.
std::vector<std::pair<std::size_t, std::size_t>> commentBlocks(const std::vector<std::string_view>& lines);

}  // namespace as85lsp
