// The instruction encoder: one instruction statement into its one to three
// bytes, by the operand format its mnemonic carries.
#pragma once

#include "types/types.h"

namespace as85 {

// The single registers in the processor's own numbering (B 0 ... M 6, A 7),
// followed by the letters that complete the pairs AF and SP: each pair's two
// letters stand side by side.
inline constexpr char RegisterLetters[] = "BCDEHLMAFSP";

// Reads the operands from the current token on and emits the bytes. Always
// emits as many bytes as the format has, whatever is wrong with the operands.
void encodeInstruction(Byte opcode, OperandFormat format);

// A register 0 to 7 from the current token; 'R' and register B otherwise,
// with the token left in place.
int parseRegister();

// A pair code (0x00, 0x10, 0x20, 0x30) accepted by the format (5, 6 or 7);
// 'D' and pair BC otherwise, with the token left in place.
int parsePair(OperandFormat format);

}  // namespace as85
