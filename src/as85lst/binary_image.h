// A binary memory image of the placed bytes, for EPROM programmers and
// emulators that load raw memory: one byte per address, gaps filled.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "as85lst/memory_image.h"

namespace as85lst {

// From address from up to the highest placed byte; addresses that hold no
// byte get fill. bytes are in address order and none lies below from. No
// bytes give an empty image.
std::string binaryImage(const std::vector<PlacedByte>& bytes, std::uint8_t fill, std::uint16_t from);

}  // namespace as85lst
