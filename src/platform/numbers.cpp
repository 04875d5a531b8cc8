/*
 * Reads the numbers of the set from text. readNumber takes the radix from an upper-case suffix
 * (hexadecimal when there is none), counts every digit at its hexadecimal value and refuses
 * anything above max. readNumberList splits at commas, trims blanks and passes each item to
 * readNumber. numberRule writes max back in the accepted form for refusal messages.
 */
#include "platform/numbers.h"

#include <algorithm>

namespace platform {

namespace {

unsigned radixOf(char suffix) {
    switch (suffix) {
        case 'H': return 16;
        case '.': return 10;
        case 'Q': return 8;
        case '#': return 2;
        default: return 0;
    }
}

}  // namespace

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::uint32_t> readNumber(std::string_view text, std::uint32_t max) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return std::nullopt;
    unsigned radix = 16;
    // A lower-case h is not taken off, and since it is no hex digit the number is refused: 0FFh
    // fails where 0FFH gives 255.
    if (unsigned suffixRadix = radixOf(text.back()); suffixRadix != 0) {
        radix = suffixRadix;
        text.remove_suffix(1);
    }
    std::uint64_t value = 0;
    for (char c : text) {
        int digit = hexDigitValue(c);
        if (digit < 0) return std::nullopt;
        value = value * radix + static_cast<unsigned>(digit);
        // Tested after each digit in 64 bits, so a long string stops before it could overflow:
        // with max 0FFH, 1000 stops at its third digit (100H is 256).
        if (value > max) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<std::vector<std::uint32_t>> readNumberList(std::string_view text, std::uint32_t max,
                                                         std::string* refused) {
    constexpr std::string_view Blanks = " \t";
    std::vector<std::uint32_t> values;
    for (;;) {
        const std::size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        item.remove_prefix(std::min(item.size(), item.find_first_not_of(Blanks)));
        // An item of blanks only trims to empty and readNumber refuses it, as it does the empty
        // item from ",," or a trailing comma.
        item.remove_suffix(item.size() - std::min(item.size(), item.find_last_not_of(Blanks) + 1));
        const std::optional<std::uint32_t> value = readNumber(item, max);
        if (!value) {
            if (refused != nullptr) *refused = std::string(item);
            return std::nullopt;
        }
        values.push_back(*value);
        if (comma == std::string_view::npos) return values;
        text.remove_prefix(comma + 1);
    }
}

std::string numberRule(std::uint32_t max) {
    constexpr const char* Digits = "0123456789ABCDEF";
    std::string top;
    // Digits come from the low end, and the top.empty() test gives 0 its one digit; a leading
    // letter then gets a 0, so 255 reads 0FF.
    for (std::uint32_t rest = max; rest != 0 || top.empty(); rest >>= 4) top.insert(top.begin(), Digits[rest & 0xF]);
    if (top[0] > '9') top.insert(top.begin(), '0');
    return "a number from 0 to " + top + "H (hexadecimal, starting with a digit: 0FFH; 10. is ten)";
}

}  // namespace platform
