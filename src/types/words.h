// Eight characters at a time: loading them as one 64-bit number in a fixed
// byte order on any host, and the masks that test all eight bytes at once.
// The scanner, the line reader and the table look-ups use these on their
// hot paths; every caller guarantees eight readable bytes at p.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

inline constexpr std::uint64_t EveryByte = 0x0101010101010101;  // 01 in each byte
inline constexpr std::uint64_t HighBits = 0x8080808080808080;   // the top bit of each byte
inline constexpr std::uint64_t LowBits = 0x7F7F7F7F7F7F7F7F;    // the other seven

constexpr std::uint64_t byteSwap(std::uint64_t word) {
    word = ((word & 0x00000000FFFFFFFF) << 32) | ((word & 0xFFFFFFFF00000000) >> 32);
    word = ((word & 0x0000FFFF0000FFFF) << 16) | ((word & 0xFFFF0000FFFF0000) >> 16);
    return ((word & 0x00FF00FF00FF00FF) << 8) | ((word & 0xFF00FF00FF00FF00) >> 8);
}

// The first byte in the low byte of the result.
inline std::uint64_t loadLittleEndian(const void* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return std::endian::native == std::endian::little ? word : byteSwap(word);
}

// The first byte in the high byte of the result, so that numeric order is
// the order of the characters.
inline std::uint64_t loadBigEndian(const void* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return std::endian::native == std::endian::big ? word : byteSwap(word);
}
