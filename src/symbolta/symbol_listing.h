// The table of symbols at the head of the listing file: one cell per symbol,
// in the table's order, cells starting at multiples of 26 columns.
#pragma once

namespace symbolta {

// Writes the table as the first pass left it, then an empty line, and ends
// the first pass's leniency towards external symbols.
void listSymbols();

}  // namespace symbolta
