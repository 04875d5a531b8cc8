#include "as85sim/numbers.h"

#include "platform/numbers.h"

namespace as85sim {

std::optional<std::uint32_t> readNumber(std::string_view text, std::uint32_t max) {
    unsigned radix = 16;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
    } else if (!text.empty() && (text.back() == 'H' || text.back() == 'h')) {
        text.remove_suffix(1);
    } else if (!text.empty() && text.back() == '.') {
        text.remove_suffix(1);
        radix = 10;
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = platform::hexDigitValue(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= radix) return std::nullopt;
        value = value * radix + static_cast<unsigned>(digit);
        if (value > max) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<std::uint64_t> readCount(std::string_view text, std::uint64_t max) {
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
    constexpr const char* Digits = "0123456789ABCDEF";
    return {Digits[value >> 4], Digits[value & 0xF]};
}

std::string hex4(std::uint16_t value) {
    return hex2(static_cast<std::uint8_t>(value >> 8)) + hex2(static_cast<std::uint8_t>(value & 0xFF));
}

}  // namespace as85sim
