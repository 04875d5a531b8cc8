// The vocabulary every module of the assembler shares: 16-bit values with
// their relocation kind, name handles into the name pool, token kinds and
// the tables' entry layouts.
#pragma once

#include <cstdint>

using Byte = std::uint8_t;
using Word = std::uint16_t;

// Relocation kind of a value or a symbol. Absolute and Relocatable double as
// the numbers of the two sections, which is why a label's kind is simply the
// section it stands in.
enum RelocKind : std::uint8_t { Absolute = 0, Relocatable = 1, External = 2 };

// The section whose location counter is in use. External is reachable only by
// assigning an external value to ".".
using Section = RelocKind;

struct ExprResult {
    Word value;
    RelocKind kind;
};

// A name as a stretch of the name pool. It stays valid until the next
// identifier is scanned, unless the symbol table has taken it in.
struct NameRef {
    Word start;
    Word length;
};

// What the current token is: EndOfStatement, Identifier, Number (numbers and
// character constants alike), or any other character as a punctuation token.
using TokenKind = std::uint8_t;
inline constexpr TokenKind EndOfStatement = 0;
inline constexpr TokenKind Identifier = 'A';
inline constexpr TokenKind Number = '9';

// Positive values are instruction formats 1 to 13, negative ones directive
// codes, 0 "no mnemonic".
using OperandFormat = std::int16_t;

struct MnemonicEntry {
    char name[7];  // six characters, blank padded; the seventh is the literal's NUL
    Byte opcode;
    OperandFormat format;
};

struct SymbolRecord {
    Word nameStart;
    Word nameLength;
    bool defined;
    bool assigned;  // from "=" or .GLOBL, not from a label
    RelocKind kind;
    Word value;
};
