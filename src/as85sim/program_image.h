// What a program file puts into the simulator's memory before the run: its
// bytes at their addresses, the names a listing gives to addresses (for
// traces and breakpoints), and the address the file names as its start.
// Four sources: an as85 listing, Intel HEX, and a binary image (raw bytes
// at an address the user gives, or a CP/M .COM at 0100H).
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace as85sim {

inline constexpr std::size_t MemorySize = 0x10000;

struct ProgramImage {
    std::array<std::uint8_t, MemorySize> memory{};  // addresses no file fills hold 00
    std::bitset<MemorySize> loaded;                // the addresses the file fills
    std::optional<std::uint16_t> lowest;           // the lowest address a byte was loaded at
    std::optional<std::uint16_t> start;            // where the file says the program starts
    std::string startUnreadable;                   // why a listing's .END operand gives no start, if it does not
    std::map<std::string, std::uint16_t> symbols;  // every absolute symbol of a listing, by name
    std::map<std::uint16_t, std::string> labels;   // a label of each address that has one
    std::set<std::uint16_t> statements;            // where a listing's statements with bytes begin
};

// The file cannot be loaded; what() is the whole message, with the file's
// name and, where there is one, the line.
class LoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes, symbols and start (the operand of .END, as the companion's
// listing reader reads it) of an as85 listing. Refused as the companion refuses it: bytes of the
// relocatable section, words marked relocatable or external, two bytes at
// one address, and, unless allowErrors, a listing that counts errors.
ProgramImage loadListing(std::string_view content, const std::string& name, bool allowErrors);

// The bytes and start of an Intel HEX file, read as the companion's reader
// reads it (as85lst/intel_hex.h): records that overlap are refused.
ProgramImage loadIntelHex(std::string_view content, const std::string& name);

// content placed from address at on; refused when it would run past FFFFH.
ProgramImage loadBinary(std::string_view content, const std::string& name, std::uint16_t at);

}  // namespace as85sim
