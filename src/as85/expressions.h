// Operand expressions: a 16-bit value with its relocation kind, by recursive
// descent over the scanner's tokens. A fault never stops the evaluation: its
// letter is recorded and the evaluation goes on with a defined value, so that
// a statement emits the same bytes in both passes.
#pragma once

#include "types/types.h"

namespace as85 {

ExprResult evalExpression();

// An 8-bit operand: 'V' when it is not absolute or above 0xFF. Returns the
// whole 16-bit value; callers use its low byte.
Word evalByte();

// Modulo 0x10000; 'V' when both addends are above 0x7FFF and the reduced sum
// is below 0x7FFF.
Word addWord(Word a, Word b);

// a plus the two's complement of b, under addWord's rule.
Word subWord(Word a, Word b);

}  // namespace as85
