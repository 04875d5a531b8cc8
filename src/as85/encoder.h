// The instruction encoder: one instruction statement into its one to three
// bytes, by the operand format its mnemonic carries.
#pragma once

#include "types/types.h"

namespace as85 {

// Reads the operands from the current token on and emits the bytes. Always
// emits as many bytes as the format has, whatever is wrong with the operands.
void encodeInstruction(Byte opcode, OperandFormat format);

}  // namespace as85
