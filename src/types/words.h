// Eight characters at a time: the hot paths (the line reader, the blank
// skipper, the mnemonic key and the symbol table's name key) load eight
// characters as one 64-bit number and test all eight bytes at once. All of
// those tricks live here, with the one rule that makes them safe:
//
//   a word is read only where eight bytes of the buffer follow, so every
//   buffer read this way has WordSlack spare bytes past the last position a
//   read may start at (past a line's NUL, past the read block's end, past
//   the name pool's last name).
//
// Each load names the end of its buffer. The sanitizer build
// (AS85_CHECK_WORD_READS) checks the rule on every load; elsewhere the
// check costs nothing.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#ifdef AS85_CHECK_WORD_READS
#include <cstdio>
#include <cstdlib>
#endif

inline constexpr std::size_t WordSlack = sizeof(std::uint64_t);

inline constexpr std::uint64_t EveryByte = 0x0101010101010101;  // 01 in each byte
inline constexpr std::uint64_t HighBits = 0x8080808080808080;   // the top bit of each byte
inline constexpr std::uint64_t LowBits = 0x7F7F7F7F7F7F7F7F;    // the other seven

#ifdef AS85_CHECK_WORD_READS
inline void checkWordRead(const void* p, const void* bufferEnd) {
    if (static_cast<const char*>(bufferEnd) - static_cast<const char*>(p) < static_cast<std::ptrdiff_t>(WordSlack)) {
        std::fputs("a word read reaches past its buffer's end\n", stderr);
        std::abort();
    }
}
#else
inline void checkWordRead(const void*, const void*) {}
#endif

constexpr std::uint64_t byteSwap(std::uint64_t word) {
    word = ((word & 0x00000000FFFFFFFF) << 32) | ((word & 0xFFFFFFFF00000000) >> 32);
    word = ((word & 0x0000FFFF0000FFFF) << 16) | ((word & 0xFFFF0000FFFF0000) >> 16);
    return ((word & 0x00FF00FF00FF00FF) << 8) | ((word & 0xFF00FF00FF00FF00) >> 8);
}

// The eight bytes at p, the first in the low byte of the result.
inline std::uint64_t loadLittleEndian(const void* p, const void* bufferEnd) {
    checkWordRead(p, bufferEnd);
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return std::endian::native == std::endian::little ? word : byteSwap(word);
}

// The eight bytes at p, the first in the high byte of the result, so that
// numeric order is the order of the characters.
inline std::uint64_t loadBigEndian(const void* p, const void* bufferEnd) {
    checkWordRead(p, bufferEnd);
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return std::endian::native == std::endian::big ? word : byteSwap(word);
}

// The high bit of every byte of word that is 0, and nothing else: the sum
// stays inside its byte, so no carry marks a neighbour.
constexpr std::uint64_t zeroBytes(std::uint64_t word) {
    return ~(((word & LowBits) + LowBits) | word | LowBits);
}

// The high bit of every byte of word that is below 20 hex (a control
// character), and nothing else; 60 hex brings a byte of 20 hex or more to
// its high bit, again without a carry into the next.
constexpr std::uint64_t controlBytes(std::uint64_t word) {
    constexpr std::uint64_t AddToReach20 = 0x60 * EveryByte;
    return ~(((word & LowBits) + AddToReach20) | word) & HighBits;
}

static_assert(zeroBytes(0x4100204100004100) == 0x0080000080800080, "the zero bytes, and only they");
static_assert(controlBytes(0x1F20097F800A4100) == 0x8000800000800080, "1F, 09, 0A and 00, not 20, 7F or 80");
