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

// Lines end at a line feed; a CR before it belongs to the line ending. The
// lines here are the editor's, which the protocol's positions count.
std::vector<std::string_view> editorLines(std::string_view text);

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
