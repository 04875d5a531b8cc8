// Converting and assembling in-process, and the bytes a listing places,
// for the converter's tests that check bytes address by address.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "as85conv/convert.h"
#include "support/assemble.h"

namespace as85convtest {

using Memory = std::map<unsigned, unsigned>;  // address -> byte

// The bytes the listing places: columns 3-6 the address, 8-9, 11-12 and
// 14-15 the bytes. Also checks that no line shows an error letter.
inline Memory placedBytes(const as85test::Assembly& assembly) {
    Memory memory;
    for (const std::string& line : as85test::bodyLines(assembly)) {
        EXPECT_EQ(line[0], ' ') << "error letter on: " << line;
        if (line.size() < 16 || line[2] == ' ') continue;
        unsigned address = static_cast<unsigned>(std::stoul(line.substr(2, 4), nullptr, 16));
        for (std::size_t column : {7u, 10u, 13u}) {
            if (line[column] == ' ') break;
            memory[address++] = static_cast<unsigned>(std::stoul(line.substr(column, 2), nullptr, 16));
        }
    }
    return memory;
}

inline bool isUpperHex(const std::string& text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return false;
    for (std::size_t i = at; i < at + count; ++i) {
        char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// Every "expect ADDR: XX XX ..." comment: four hex digits, a colon, then one
// or more bytes, each a blank and two hex digits.
inline Memory expectedBytes(const std::string& source) {
    Memory memory;
    const std::string mark = "expect ";
    for (std::size_t at = source.find(mark); at != std::string::npos; at = source.find(mark, at + 1)) {
        std::size_t p = at + mark.size();
        if (!isUpperHex(source, p, 4) || p + 4 >= source.size() || source[p + 4] != ':') continue;
        unsigned address = static_cast<unsigned>(std::stoul(source.substr(p, 4), nullptr, 16));
        for (p += 5; p < source.size() && source[p] == ' ' && isUpperHex(source, p + 1, 2); p += 3) {
            memory[address++] = static_cast<unsigned>(std::stoul(source.substr(p + 1, 2), nullptr, 16));
        }
    }
    return memory;
}

inline as85test::Assembly convertAndAssemble(const std::string& source, as85conv::Dialect dialect) {
    as85conv::Conversion conversion = as85conv::convert(source, dialect);
    for (const as85conv::Refused& refused : conversion.refused) {
        ADD_FAILURE() << "line " << refused.line << " refused: " << refused.reason;
    }
    as85test::Assembly assembly = as85test::assemble(conversion.text);
    EXPECT_NE(assembly.console.find(" No errors."), std::string::npos) << assembly.listing;
    return assembly;
}

}  // namespace as85convtest
