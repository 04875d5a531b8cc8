/*
 * Reads decimal counts typed by users and writes bytes and words as upper-case hex digits.
 */
#include "as85sim/numbers.h"

namespace as85sim {

std::optional<std::uint64_t> readCount(std::string_view text, std::uint64_t max) {
    // Nineteen digits at most keep value * 10 + digit inside 64 bits, since nineteen nines stay
    // below 2^64, so the loop needs no overflow check.
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

std::string hex2(std::uint8_t value) {
    return {HexDigits[value >> 4], HexDigits[value & 0xF]};
}

std::string hex4(std::uint16_t value) {
    return hex2(static_cast<std::uint8_t>(value >> 8)) + hex2(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace as85sim
