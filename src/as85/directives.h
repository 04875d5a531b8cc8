// The eight directives: data (.BYTE, .WORD, .ASCII), the location counter
// and sections (.PAGE, .ABS, .REL), the end of the source (.END) and external
// names (.GLOBL). A statement without a mnemonic is a .BYTE list.
#pragma once

#include "types/types.h"

namespace as85 {

// code is the negated format of the directive's table entry, 0 when the
// statement has no mnemonic.
void doDirective(OperandFormat code);

// Writes the listing line built so far and opens a continuation line: its
// address is the next byte's, and it shows no source text.
void continueLine();

}  // namespace as85
