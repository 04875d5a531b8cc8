// The source text as an editor shows it, cut into the tokens of this
// dialect: names, numbers, character constants, .ASCII text, comments and
// punctuation, each with its line and columns. The assembler's own scanner
// works on one line of a file through module state; this one works on a
// buffer and keeps every token, for hover, references and highlighting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace as85lsp {

enum class TokenKind : std::uint8_t {
    Name,         // a label, an assigned name or a name in an operand
    Mnemonic,     // an instruction's mnemonic in the statement's place
    Directive,    // .BYTE, .END, ... in the statement's place
    Register,     // B C D E H L M A, BC DE HL SP AF as an operand
    Number,
    Character,    // 'c'
    Text,         // the delimited text of .ASCII
    Comment,      // from ';' to the end of the line
    Punctuation,
};

// What a name does where it stands.
enum class NameRole : std::uint8_t { Use, Label, Assignment };

struct Token {
    TokenKind kind;
    NameRole role = NameRole::Use;
    std::size_t line;   // from 0, as the protocol counts
    std::size_t begin;  // byte columns in the line
    std::size_t end;
    std::string text;   // as written
};

// The editor's lines, which the protocol's positions count: a line ends at
// LF, CR LF or a lone CR, and the line ending is no part of the line.
std::vector<std::string_view> editorLines(std::string_view text);

// The assembler counts lines at line feeds alone (it drops a CR wherever it
// stands). For each line so counted, from 0, the editor line it begins on;
// the two counts differ only in a text with a lone CR.
std::vector<std::size_t> editorLineOfLineFeedLines(std::string_view text);

// A place in the text as the protocol gives it: an editor line and a column
// in UTF-16 code units.
struct Position {
    std::size_t line = 0;
    std::size_t character = 0;
};

// The byte offset of a position, clamped as the protocol asks: a column past
// its line's end is the line's end (before the line ending), a line past the
// last is the end of the text. A column inside a surrogate pair is taken to
// be after the pair, as a byte offset cannot split a character.
std::size_t offsetOf(std::string_view text, Position at);

// An incremental change: the text between two positions (in either order)
// replaced with newText.
void replaceRange(std::string& text, Position start, Position end, std::string_view newText);

// The tokens of every line, in order.
std::vector<Token> tokenize(std::string_view text);

// A name's key: names are case-blind, as the assembler captures them upper case.
std::string nameKey(std::string_view name);

// A number token's value by this dialect's rule: hexadecimal unless a
// suffix says otherwise ('#' 2, 'Q' 8, '.' 10, 'H' 16), every digit counted
// with its hexadecimal value, kept to 16 bits.
std::uint16_t numberValue(std::string_view token);

// Whether text is a name a rename may give: a name of this dialect that is
// not a mnemonic, a directive, a register or the location counter ".".
bool isValidNewName(std::string_view text);

bool isMnemonic(std::string_view word);
bool isDirective(std::string_view word);
bool isRegister(std::string_view word);

// The protocol counts columns in UTF-16 code units; the tokens in bytes.
std::size_t utf16Column(std::string_view line, std::size_t byteColumn);
std::size_t byteColumn(std::string_view line, std::size_t utf16Column);

}  // namespace as85lsp
