// The little language of --set and --expect, also spoken at the debugger's
// prompt: a quantity, a relation and a value.
//   set    -> quantity '=' value {',' value}
//   expect -> quantity relation value {',' value}
//   relation -> '=' | '==' | '!=' | '<' | '<=' | '>' | '>='
// Quantities: the registers A B C D E H L F, the pairs BC DE HL SP PC AF,
// the flags S Z AC P CY (0 or 1), a memory address (a number or a name of
// the listing; a list of values covers the bytes from there on), the word
// at a memory address, written ADDRESS:W (low byte first, as the processor
// stores it; a list covers the words from there on), and the counts cycles
// (T-states) and instructions. Values are hexadecimal
// numbers as the assembler reads them, or names of the listing; counts
// are decimal. A name is told from a number by its first character, as in
// the source: numbers start with a digit.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace as85sim {

enum class Quantity { Register, Pair, Flag, Memory, Cycles, Instructions };
enum class Relation { Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual };

struct Target {
    Quantity kind = Quantity::Register;
    std::string name;           // upper case: "A", "HL", "CY"; "2050" or "TOTAL:W" for memory; "cycles"
    std::uint16_t address = 0;  // of a memory target
    std::uint16_t width = 1;    // of a memory target: bytes a value, 1 or 2
};

struct Check {
    std::string text;  // as the user wrote it, for messages
    Target target;
    Relation relation = Relation::Equal;
    std::vector<std::uint64_t> values;  // several only for memory, one byte or word each
};

// The text is not in the language; what() says why.
class CheckError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Symbols = std::map<std::string, std::uint16_t>;

// A value: a number that starts with a digit (hexadecimal unless it ends
// in '.'), or a name of the listing; nullopt when it is neither or above max.
std::optional<std::uint32_t> readValue(std::string_view text, std::uint32_t max, const Symbols& symbols);

Check parseSetting(std::string_view text, const Symbols& symbols);
Check parseExpectation(std::string_view text, const Symbols& symbols);

// How a check sees the machine: read and write one quantity, for memory the
// byte at target.address plus offset (modulo 10000H).
struct CheckedState {
    std::function<std::uint64_t(const Target&, std::uint16_t offset)> read;
    std::function<void(const Target&, std::uint16_t offset, std::uint64_t value)> write;
};

void applySetting(const Check& setting, const CheckedState& state);

// "NAME=VALUE[,VALUE...]": what the check's quantity holds now.
std::string currentValue(const Check& check, const CheckedState& state);

// Empty when the expectation holds; else one line, "expected TEXT, found
// ACTUAL", with the actual value written as the expectation's quantity is.
std::string failedExpectation(const Check& expectation, const CheckedState& state);

}  // namespace as85sim
