/*
 * Turns the text of --set and --expect into Check values and carries them out against the machine.
 * readTarget decides what the left side names, trying the fixed table of registers, pairs, flags
 * and counts before any address or listing name; a trailing :W turns a byte target into a word
 * target. readValues then reads the right side within that target's limit. applySetting and
 * failedExpectation reach the machine only through a CheckedState's read and write of single
 * quantities or bytes, so a word is split into two byte accesses, low byte first.
 */
#include "as85sim/checks.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "as85sim/numbers.h"
#include "platform/numbers.h"

namespace as85sim {

namespace {

struct Name {
    const char* name;
    // cppcheck-suppress unusedStructMember -- read through find_if's result
    Quantity kind;
};

// Looked up by exact match on the upper-cased text before any listing name is tried, so a label
// spelled like a register, pair or flag (B, HL, CY) can never be reached as a memory target.
constexpr std::array<Name, 21> Names = {{
    {"A", Quantity::Register},  {"B", Quantity::Register},  {"C", Quantity::Register},
    {"D", Quantity::Register},  {"E", Quantity::Register},  {"H", Quantity::Register},
    {"L", Quantity::Register},  {"F", Quantity::Register},  {"BC", Quantity::Pair},
    {"DE", Quantity::Pair},     {"HL", Quantity::Pair},     {"SP", Quantity::Pair},
    {"PC", Quantity::Pair},     {"AF", Quantity::Pair},     {"S", Quantity::Flag},
    {"Z", Quantity::Flag},      {"AC", Quantity::Flag},     {"P", Quantity::Flag},
    {"CY", Quantity::Flag},     {"CYCLES", Quantity::Cycles}, {"INSTRUCTIONS", Quantity::Instructions},
}};

// The cast to unsigned char keeps characters above 7FH from reaching toupper as negative values.
std::string upper(std::string_view text) {
    std::string result;
    for (char c : text) result += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

// Only spaces and tabs are cut; text that is all blank gives an empty string.
std::string trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// The suffix of a memory target whose values are words.
constexpr std::string_view WordSuffix = ":W";

Target readTarget(std::string_view text, const Symbols& symbols) {
    std::string written = trimmed(text);
    // The size test keeps a bare ":W" from recursing on empty text. The part before the suffix is
    // read on its own and must come out a byte-wide memory target, so A:W and 2050:W:W are
    // refused. For example, "total:w" reads TOTAL from the listing, then keeps the written text as
    // its name and widens to two bytes.
    if (written.size() > WordSuffix.size() && upper(written).ends_with(WordSuffix)) {
        Target word = readTarget(std::string_view(written).substr(0, written.size() - WordSuffix.size()), symbols);
        if (word.kind != Quantity::Memory || word.width != 1) throw CheckError("'" + written + "': :W follows a memory address or name");
        word.name = written;
        word.width = 2;
        return word;
    }
    const std::string name = upper(written);
    const auto* known = std::find_if(Names.begin(), Names.end(), [&name](const Name& n) { return name == n.name; });
    if (known != Names.end()) {
        // The counts read in lower case in messages, as the user writes them.
        const bool count = known->kind == Quantity::Cycles || known->kind == Quantity::Instructions;
        return Target{known->kind, count ? std::string(known->kind == Quantity::Cycles ? "cycles" : "instructions") : name,
                      0};
    }
    // Anything not in the table is an address: readValue takes a leading digit as a number and
    // otherwise looks the name up in the listing, with 0FFFFH as the bound.
    std::optional<std::uint32_t> address = readValue(trimmed(text), 0xFFFF, symbols);
    if (!address) {
        throw CheckError("'" + trimmed(text) +
                         "' is not a register, pair, flag, count, address (a number starts with a digit: 0FFH) "
                         "or name of the listing");
    }
    return Target{Quantity::Memory, trimmed(text), static_cast<std::uint16_t>(*address)};
}

// The largest value a target takes: a byte, a word or a single bit. Counts get no bound beyond the
// 64-bit range.
std::uint64_t limitOf(const Target& target) {
    switch (target.kind) {
        case Quantity::Register: return 0xFF;
        case Quantity::Memory: return target.width == 2 ? 0xFFFF : 0xFF;
        case Quantity::Pair:
            return 0xFFFF;
        case Quantity::Flag:
            return 1;
        case Quantity::Cycles:
        case Quantity::Instructions:
            break;
    }
    return UINT64_MAX;
}

bool isCount(Quantity kind) { return kind == Quantity::Cycles || kind == Quantity::Instructions; }

// Reads one value per comma-separated item, each trimmed. Counts are read as decimal by readCount,
// and everything else by readValue against limitOf. At least one value always comes back, since
// the first item is either pushed or thrown on before the loop can end.
std::vector<std::uint64_t> readValues(std::string_view text, const Target& target, const Symbols& symbols) {
    std::vector<std::uint64_t> values;
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(',', start);
        std::string item = trimmed(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
        std::uint64_t limit = limitOf(target);
        std::optional<std::uint64_t> value;
        if (isCount(target.kind)) {
            value = readCount(item, limit);
        } else if (auto number = readValue(item, static_cast<std::uint32_t>(limit), symbols)) {
            value = *number;
        }
        if (!value) {
            std::string wanted = isCount(target.kind)       ? "a decimal count"
                                 : target.kind == Quantity::Flag ? "0 or 1"
                                 : limit == 0xFF                 ? "a byte (0 to 0FFH)"
                                                                 : "a word (0 to 0FFFFH)";
            std::string message = target.name;
            message.append(" takes ").append(wanted).append(", not '").append(item).append("'");
            // A 16-bit result in memory is the commonest reason.
            if (target.kind == Quantity::Memory && target.width == 1 && readValue(item, 0xFFFF, symbols)) {
                message.append("; the word at ").append(target.name).append(" is ").append(target.name).append(":W");
            }
            throw CheckError(message);
        }
        values.push_back(*value);
        if (comma == std::string_view::npos) break;
        // The list test comes after the first value is read, so A=1,2 is refused at its first
        // comma with this message rather than over its second item.
        if (target.kind != Quantity::Memory) throw CheckError(target.name + " takes one value, not a list");
        start = comma + 1;
    }
    return values;
}

// Registers and byte cells print as two hex digits, pairs and word cells as four; flags and counts
// fall through to decimal.
std::string shown(const Target& target, std::uint64_t value) {
    switch (target.kind) {
        case Quantity::Register: return hex2(static_cast<std::uint8_t>(value));
        case Quantity::Memory:
            return target.width == 2 ? hex4(static_cast<std::uint16_t>(value)) : hex2(static_cast<std::uint8_t>(value));
        case Quantity::Pair:
            return hex4(static_cast<std::uint16_t>(value));
        case Quantity::Flag:
        case Quantity::Cycles:
        case Quantity::Instructions:
            break;
    }
    return std::to_string(value);
}

// The machine's value is on the left and the wanted one on the right, so cycles<=200 holds when
// actual is at most 200.
bool holds(Relation relation, std::uint64_t actual, std::uint64_t wanted) {
    switch (relation) {
        case Relation::Equal: return actual == wanted;
        case Relation::NotEqual: return actual != wanted;
        case Relation::Less: return actual < wanted;
        case Relation::LessOrEqual: return actual <= wanted;
        case Relation::Greater: return actual > wanted;
        case Relation::GreaterOrEqual: return actual >= wanted;
    }
    return false;
}

}  // namespace

// A leading digit marks a number, handed to platform::readNumber with the same bound. Otherwise
// the upper-cased text is looked up in the listing, and a name whose address exceeds max (a label
// at 2050H given as a byte value) is refused like an unknown one.
std::optional<std::uint32_t> readValue(std::string_view text, std::uint32_t max, const Symbols& symbols) {
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') return platform::readNumber(text, max);
    auto symbol = symbols.find(upper(text));
    if (symbol == symbols.end() || symbol->second > max) return std::nullopt;
    return symbol->second;
}

Check parseSetting(std::string_view text, const Symbols& symbols) {
    // Only the first '=' divides the text. Cycles and instructions are refused, as they are only
    // counted.
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) throw CheckError("'" + std::string(text) + "' is not QUANTITY=VALUE");
    Check setting;
    setting.text = std::string(text);
    setting.target = readTarget(text.substr(0, equals), symbols);
    if (isCount(setting.target.kind)) throw CheckError(setting.target.name + " is counted, not set");
    setting.values = readValues(text.substr(equals + 1), setting.target, symbols);
    return setting;
}

Check parseExpectation(std::string_view text, const Symbols& symbols) {
    // The first of = ! < > starts the relation, and a following '=' widens it by one character:
    // cycles<=200 gives LessOrEqual with the value read from "200", A==5 gives Equal, and A!5 is
    // refused.
    std::size_t at = text.find_first_of("=!<>");
    if (at == std::string_view::npos) {
        throw CheckError("'" + std::string(text) + "' is not QUANTITY RELATION VALUE (=, !=, <, <=, >, >=)");
    }
    std::size_t valueAt = at + 1;
    Relation relation = Relation::Equal;
    char first = text[at];
    char second = at + 1 < text.size() ? text[at + 1] : ' ';
    if (second == '=') ++valueAt;
    if (first == '!' && second != '=') throw CheckError("'" + std::string(text) + "': '!' needs '=' after it");
    if (first == '!') relation = Relation::NotEqual;
    if (first == '<') relation = second == '=' ? Relation::LessOrEqual : Relation::Less;
    if (first == '>') relation = second == '=' ? Relation::GreaterOrEqual : Relation::Greater;
    Check expectation;
    expectation.text = std::string(text);
    expectation.target = readTarget(text.substr(0, at), symbols);
    expectation.relation = relation;
    expectation.values = readValues(text.substr(valueAt), expectation.target, symbols);
    // A list is compared as a whole, so only = and != take several values.
    if (expectation.values.size() > 1 && relation != Relation::Equal && relation != Relation::NotEqual) {
        throw CheckError("'" + expectation.text + "': a list of " + (expectation.target.width == 2 ? "words" : "bytes") +
                         " is compared with = or != only");
    }
    return expectation;
}

// A word in memory is two bytes, the low one first; the machine is asked
// for bytes only.
void applySetting(const Check& setting, const CheckedState& state) {
    const Target& target = setting.target;
    for (std::size_t i = 0; i < setting.values.size(); ++i) {
        // Offsets step by the width, so TOTAL:W=015EH,2 at 2050H writes 5EH, 01H, 02H and 00H to
        // 2050H through 2053H. The uint16 cast wraps offsets within the 64K space that
        // CheckedState addresses.
        auto offset = static_cast<std::uint16_t>(i * target.width);
        if (target.width == 2) {
            state.write(target, offset, setting.values[i] & 0xFF);
            state.write(target, static_cast<std::uint16_t>(offset + 1), setting.values[i] >> 8);
        } else {
            state.write(target, offset, setting.values[i]);
        }
    }
}

namespace {

// Reads back exactly as many bytes or words as the check lists, rebuilding each word from its low
// and high bytes.
std::vector<std::uint64_t> actualValues(const Check& check, const CheckedState& state) {
    const Target& target = check.target;
    std::vector<std::uint64_t> actual;
    for (std::size_t i = 0; i < check.values.size(); ++i) {
        auto offset = static_cast<std::uint16_t>(i * target.width);
        std::uint64_t value = state.read(target, offset);
        if (target.width == 2) value |= state.read(target, static_cast<std::uint16_t>(offset + 1)) << 8;
        actual.push_back(value);
    }
    return actual;
}

}  // namespace

// Gives, for example, "2050=12,34" for a two-byte memory check, each value written as shown()
// writes its kind.
std::string currentValue(const Check& check, const CheckedState& state) {
    std::string text;
    for (std::uint64_t value : actualValues(check, state)) {
        if (!text.empty()) text += ',';
        text += shown(check.target, value);
    }
    return check.target.name + "=" + text;
}

std::string failedExpectation(const Check& expectation, const CheckedState& state) {
    std::vector<std::uint64_t> actual = actualValues(expectation, state);
    // A list is one value, its bytes in order: != holds when any differs.
    bool same = actual == expectation.values;
    // For a list, = holds when every value matches and != holds when any differs; a single value
    // goes through holds. actual[0] always exists, as readValues never leaves values empty.
    bool ok = expectation.values.size() > 1 ? (expectation.relation == Relation::Equal) == same
                                            : holds(expectation.relation, actual[0], expectation.values[0]);
    if (ok) return {};
    return "expected " + expectation.text + ", found " + currentValue(expectation, state);
}

}  // namespace as85sim
