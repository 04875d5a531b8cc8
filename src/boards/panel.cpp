#include "boards/panel.h"

#include <array>
#include <cctype>
#include <sstream>

namespace boards {

namespace {

struct Digit {
    char character;
    sim::Byte segments;
};

// Bits 0-7: e f g dp a b c d. Each pattern as the segments it lights.
constexpr std::array<Digit, 30> Digits = {{
    {'0', 0xF3},  // a b c d e f
    {'1', 0x60},  // b c
    {'2', 0xB5},  // a b d e g
    {'3', 0xF4},  // a b c d g
    {'4', 0x66},  // b c f g
    {'5', 0xD6},  // a c d f g
    {'6', 0xD7},  // a c d e f g
    {'7', 0x70},  // a b c
    {'8', 0xF7},  // all
    {'9', 0xF6},  // a b c d f g
    {'A', 0x77},  // a b c e f g
    {'b', 0xC7},  // c d e f g
    {'C', 0x93},  // a d e f
    {'c', 0x85},  // d e g
    {'d', 0xE5},  // b c d e g
    {'E', 0x97},  // a d e f g
    {'F', 0x17},  // a e f g
    {'H', 0x67},  // b c e f g
    {'h', 0x47},  // c e f g
    {'L', 0x83},  // d e f
    {'n', 0x45},  // c e g
    {'o', 0xC5},  // c d e g
    {'P', 0x37},  // a b e f g
    {'r', 0x05},  // e g
    {'U', 0xE3},  // b c d e f
    {'u', 0xC1},  // c d e
    {'-', 0x04},  // g
    {'_', 0x80},  // d
    {' ', 0x00},
    {'?', 0xFF},  // never matched: the point is taken off first
}};

}  // namespace

char digitCharacter(sim::Byte segments) {
    const auto lit = static_cast<sim::Byte>(segments & ~SegmentPoint);
    for (std::size_t i = 0; i + 1 < Digits.size(); ++i) {
        if (Digits[i].segments == lit) return Digits[i].character;
    }
    return '?';
}

std::string litSegments(sim::Byte segments) {
    std::string lit;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if ((segments >> bit & 1U) != 0) lit += SegmentNames[bit];
    }
    return lit;
}

std::optional<sim::Byte> segmentsOf(char character) {
    for (std::size_t i = 0; i + 1 < Digits.size(); ++i) {
        if (Digits[i].character == character) return Digits[i].segments;
    }
    return std::nullopt;
}

KeyPress keyPressTimes(std::size_t index, std::uint64_t clockHz) {
    const auto ms = [clockHz](std::uint64_t count) { return count * clockHz / 1000; };
    const std::uint64_t down = ms(KeyTiming::FirstMs + index * (KeyTiming::HeldMs + KeyTiming::GapMs));
    return {down, down + ms(KeyTiming::HeldMs)};
}

std::vector<std::string> keyNames(const std::string& script) {
    std::vector<std::string> names;
    std::istringstream words(script);
    for (std::string word; words >> word;) {
        for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        names.push_back(word);
    }
    return names;
}

}  // namespace boards
