// The 80 mnemonics of the 8085 and the eight directives, in one constant
// table sorted by name, with the lookup that finds a statement's mnemonic.
#pragma once

#include <cstddef>

#include "types/types.h"

namespace as85 {

// Instruction formats: how the encoder reads the operands and builds the bytes.
enum InstructionFormat : OperandFormat {
    NoOperand = 1,           // op
    RegisterHigh = 2,        // r placed in bits 5-3
    RestartNumber = 3,       // 0-7 placed in bits 5-3
    RegisterToRegister = 4,  // r, r
    PairBDHSP = 5,           // BC, DE, HL, SP
    PairBDHAF = 6,           // BC, DE, HL, AF
    PairBD = 7,              // BC, DE
    RegisterImmediate = 8,   // r, byte
    Immediate = 9,           // byte
    Port = 10,               // byte
    Address = 11,            // word
    PairImmediate = 12,      // rp, word
    RegisterLow = 13,        // r placed in bits 2-0
};

// Directive codes: the negated format of a directive's entry. A statement
// without a mnemonic gets code 0 and is taken as a list of bytes.
enum DirectiveCode : OperandFormat {
    NoMnemonic = 0,
    ByteDirective = 1,
    WordDirective = 2,
    AsciiDirective = 3,
    PageDirective = 4,
    EndDirective = 5,
    AbsDirective = 6,
    RelDirective = 7,
    GloblDirective = 8,
};

struct MnemonicMatch {
    Byte opcode;
    OperandFormat format;  // 0 when the current token names no mnemonic
};

// The slot of the hash index behind lookupMnemonic that a name of at most
// six characters lands in, and the number of slots: for the tests that make
// sure every slot turns away the names it does not hold.
inline constexpr std::size_t MnemonicSlotCount = 512;
std::size_t mnemonicSlot(NameRef name);

// Looks the current token up, case-blind. When found, the token is consumed,
// except after .ASCII, which reads its operand text itself: there only the
// blanks are skipped.
MnemonicMatch lookupMnemonic();

}  // namespace as85
