/*
 * Lays the placed bytes into a string indexed from address from, with fill wherever no byte is
 * placed.
 */
#include "as85lst/binary_image.h"

#include <cstddef>

namespace as85lst {

std::string binaryImage(const std::vector<PlacedByte>& bytes, std::uint8_t fill, std::uint16_t from) {
    if (bytes.empty()) return {};
    // The size comes from the last byte: from 100H to a last byte at 103H gives four bytes.
    std::size_t size = std::size_t{bytes.back().address} - from + 1;
    std::string image(size, static_cast<char>(fill));
    for (const PlacedByte& placed : bytes) image[placed.address - from] = static_cast<char>(placed.value);
    return image;
}

}  // namespace as85lst
