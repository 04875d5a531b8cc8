/*
 * Evaluates address expressions strictly left to right with + and -, each term read by readValue
 * or as $. readRange tries every '-' as the split between two such expressions.
 */
#include "as85sim/addresses.h"

namespace as85sim {

// expression -> term { ('+' | '-') term };  term -> number | name | '$'
std::optional<std::uint16_t> readAddress(std::string_view text, const Symbols& symbols, std::uint16_t pc) {
    // Kept in 64 bits so partial sums may leave 0..FFFF; only the final total is checked. 10-20+30
    // passes through -10 and ends at 20.
    std::int64_t total = 0;
    std::size_t at = 0;
    bool negative = false;
    for (;;) {
        const std::size_t end = text.find_first_of("+-", at);
        const std::string_view term = text.substr(at, end == std::string_view::npos ? end : end - at);
        std::int64_t value = 0;
        if (term == "$") {
            value = pc;
        } else if (std::optional<std::uint32_t> known = readValue(term, 0xFFFF, symbols)) {
            value = *known;
        } else {
            return std::nullopt;
        }
        total += negative ? -value : value;
        if (end == std::string_view::npos) break;
        // The operator just found applies to the next term.
        negative = text[end] == '-';
        at = end + 1;
    }
    if (total < 0 || total > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(total);
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> readRange(std::string_view text, const Symbols& symbols,
                                                                  std::uint16_t pc) {
    std::optional<std::pair<std::uint16_t, std::uint16_t>> range;
    // Tries every '-', so a '-' inside either address is allowed.
    for (std::size_t dash = text.find('-'); dash != std::string_view::npos; dash = text.find('-', dash + 1)) {
        std::optional<std::uint16_t> first = readAddress(text.substr(0, dash), symbols, pc);
        std::optional<std::uint16_t> last = readAddress(text.substr(dash + 1), symbols, pc);
        if (!first || !last) continue;
        // A second valid split makes the text ambiguous: "30-10-5" gives 30 to 5 and 20 to 5.
        if (range) return std::nullopt;
        range.emplace(*first, *last);
    }
    return range;
}

}  // namespace as85sim
