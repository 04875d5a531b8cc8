// The table of symbols at the head of the listing file: one cell per symbol,
// in the table's order, in cells of the geometry listing_layout.h gives.
#pragma once

namespace symbolta {

// Writes the table as the first pass left it, then an empty line.
void listSymbols();

}  // namespace symbolta
