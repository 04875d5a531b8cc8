// Intel HEX for the placed bytes of a listing: the form in which monitors,
// EPROM programmers and emulators take a program with its addresses.
#pragma once

#include <string>
#include <vector>

#include "as85lst/memory_image.h"

namespace as85lst {

// Data records of at most 16 bytes, each a run of consecutive addresses, in
// address order, then the end-of-file record; every line ends with CR LF.
// bytes must be in strictly increasing address order.
std::string intelHex(const std::vector<PlacedByte>& bytes);

}  // namespace as85lst
