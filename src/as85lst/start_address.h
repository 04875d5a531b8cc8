// The start address of a listing: the operand of its .END statement, read
// back as the assembler evaluated it. Part of the listing reader.
#pragma once

#include "as85lst/listing_reader.h"

namespace as85lst {

// listing's lines and symbols are read; its start is what this returns.
Start readStart(const Listing& listing);

}  // namespace as85lst
