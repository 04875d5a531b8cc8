// Counts and hex digits for the simulator. A number a user gives (an
// address, a byte, a word) is read by the one rule of platform/numbers.h;
// counts (T-states, instructions) are decimal, as people count them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace as85sim {

// Decimal digits only, at most max.
std::optional<std::uint64_t> readCount(std::string_view text, std::uint64_t max);

// Upper-case hex digits, as the listing shows them: hex2(0x3E) is "3E".
inline constexpr char HexDigits[] = "0123456789ABCDEF";
std::string hex2(std::uint8_t value);
std::string hex4(std::uint16_t value);

}  // namespace as85sim
