// Addresses as the command line and the debugger take them: expressions of
// numbers (a leading digit, hexadecimal unless they end in '.'), names of
// the listing and $ for PC, joined by + and -: TOTAL+1, $-3, 2000H+10.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "as85sim/checks.h"

namespace as85sim {

// nullopt when text is not such an expression or its value is outside
// 0 to 0FFFFH.
std::optional<std::uint16_t> readAddress(std::string_view text, const Symbols& symbols, std::uint16_t pc);

// FIRST-LAST, split at the '-' that leaves an address on both sides:
// TEXT-10, TABLE+2-TABLE+5. nullopt when no '-' does, or more than one does.
std::optional<std::pair<std::uint16_t, std::uint16_t>> readRange(std::string_view text, const Symbols& symbols,
                                                                  std::uint16_t pc);

}  // namespace as85sim
