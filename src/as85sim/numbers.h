// Numbers on the command line and at the debugger's prompt. Addresses, bytes
// and words are hexadecimal, as this assembler's users write them: 1000,
// 1000H, 0x1000, and 10. for decimal ten. Counts (T-states, instructions)
// are decimal, as people count them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace as85sim {

// nullopt when text is not such a number or is above max.
std::optional<std::uint32_t> readNumber(std::string_view text, std::uint32_t max);

// Decimal digits only, at most max.
std::optional<std::uint64_t> readCount(std::string_view text, std::uint64_t max);

// Upper-case hex digits, as the listing shows them: hex2(0x3E) is "3E".
std::string hex2(std::uint8_t value);
std::string hex4(std::uint16_t value);

}  // namespace as85sim
