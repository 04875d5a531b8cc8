// Numbers on every command line of the set, at the debugger's prompt and in
// the page, read as the assembler reads them in a source:
//   number -> digit { digit | A-F | a-f } [ 'H' | '.' | 'Q' | '#' ]
// A leading digit tells a number from a name (FFH is a name, 0FFH is 255).
// The suffix, upper case only, chooses the radix: none or H hexadecimal,
// '.' decimal, Q octal, # binary; as in the assembler, every digit counts
// with its hexadecimal value whatever the radix (19Q is 1*8+9 = 17). Where
// the assembler would keep the low 16 bits of a larger number, a command
// line refuses it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The value of a hex digit in either case, or -1.
int hexDigitValue(char c);

// nullopt when text is not such a number, or is above max.
std::optional<std::uint32_t> readNumber(std::string_view text, std::uint32_t max);

// list -> number { ',' number }, blanks around each number ignored: the
// bytes as85sim's --in and the page's input ports read one after another.
// nullopt when an item is not such a number up to max; refused then holds
// that item.
std::optional<std::vector<std::uint32_t>> readNumberList(std::string_view text, std::uint32_t max,
                                                         std::string* refused = nullptr);

// What a refusal of a number says: "a number from 0 to 0FFH (hexadecimal,
// starting with a digit: 0FFH; 10. is ten)".
std::string numberRule(std::uint32_t max);

}  // namespace platform
