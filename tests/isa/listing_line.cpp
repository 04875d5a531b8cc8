/*
 * Builds expected listing lines and hex-file text for tests: `listed` lays out fixed columns
 * (letter, address, section mark, three byte slots, relocation mark, text), `code` and `plain`
 * fill its common cases, and `hexNumber` and `hexFile` format numbers and byte streams.
 */
#include "listing_line.h"


namespace isatest {

namespace {

std::string hex(int value, int digits) {
    std::string text(static_cast<std::size_t>(digits), '0');
    // Fills right to left, one nibble per digit, so only the low `digits` nibbles appear.
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[value & 0xF];
    return text;
}

}  // namespace

std::string listed(char letter, int address, char sectionMark, const std::vector<int>& bytes, char relocMark,
                   std::string_view text) {
    std::string line;
    line += letter;
    line += ' ';
    line += address == NoAddress ? std::string("    ") : hex(address, 4);
    line += sectionMark;
    for (std::size_t i = 0; i < 3; ++i) {
        line += i < bytes.size() ? hex(bytes[i], 2) : std::string("  ");
        // The first two byte slots end in a space and the third in the relocation mark:
        // {0x3E,0x05} gives "3E 05   " plus the mark.
        line += i < 2 ? ' ' : relocMark;
    }
    line += text;
    return line;
}

std::string code(int address, const std::vector<int>& bytes, std::string_view text) {
    return listed(' ', address, ' ', bytes, ' ', text);
}

std::string plain(std::string_view text, char letter) {
    return listed(letter, NoAddress, ' ', {}, ' ', text);
}

std::string hexFile(const std::vector<int>& bytes) {
    std::string file;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        file += hex(bytes[i], 2);
        // Breaks after every sixteenth pair and after the last one, so an empty stream gives an
        // empty string.
        if (i % 16 == 15 || i + 1 == bytes.size()) file += "\r\n";
    }
    return file;
}

std::string hexNumber(int value) {
    std::string number = "0";
    // For example, 0x1234 gives "01234H" and 5 gives "005H".
    number += hex(value, value > 0xFF ? 4 : 2);
    number += 'H';
    return number;
}

}  // namespace isatest
