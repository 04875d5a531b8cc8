// Round trips: Intel-style programs converted, assembled in-process, and the
// listing's bytes compared with the expected ones address by address. The
// small programs carry their expected bytes in "expect ADDR: XX XX" comments;
// the public CPU diagnostic is compared with its own CP/M image.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "convert.h"
#include "support/assemble.h"

namespace {

using Memory = std::map<unsigned, unsigned>;  // address -> byte

// The bytes the listing places: columns 3-6 the address, 8-9, 11-12 and
// 14-15 the bytes. Also checks that no line shows an error letter.
Memory placedBytes(const as85test::Assembly& assembly) {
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

bool isUpperHex(const std::string& text, std::size_t at, std::size_t count) {
    if (at + count > text.size()) return false;
    for (std::size_t i = at; i < at + count; ++i) {
        char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// Every "expect ADDR: XX XX ..." comment: four hex digits, a colon, then one
// or more bytes, each a blank and two hex digits.
Memory expectedBytes(const std::string& source) {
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

as85test::Assembly convertAndAssemble(const std::string& source, as85conv::Dialect dialect) {
    as85conv::Conversion conversion = as85conv::convert(source, dialect);
    for (const as85conv::Refused& refused : conversion.refused) {
        ADD_FAILURE() << "line " << refused.line << " refused: " << refused.reason;
    }
    as85test::Assembly assembly = as85test::assemble(conversion.text);
    EXPECT_NE(assembly.console.find(" No errors."), std::string::npos) << assembly.listing;
    return assembly;
}

void roundTrip(const char* file, as85conv::Dialect dialect) {
    SCOPED_TRACE(file);
    std::string source = as85test::readFile(std::string(PROGRAMS_FOLDER) + "/" + file);
    Memory expected = expectedBytes(source);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(placedBytes(convertAndAssemble(source, dialect)), expected);
}

TEST(RoundTrip, IntelProgram) { roundTrip("intel.a80", as85conv::Dialect::Intel); }
TEST(RoundTrip, CpmProgram) { roundTrip("cpm.asm", as85conv::Dialect::Cpm); }
TEST(RoundTrip, MacroEightyProgram) { roundTrip("m80.mac", as85conv::Dialect::M80); }

// TST8080.COM is the diagnostic's bytes from 0100H, padded to whole 128-byte
// CP/M records; its reserved storage at the end places no bytes here.
TEST(RoundTrip, CpuDiagnosticMatchesItsImage) {
    std::string folder = CPU_TESTS_FOLDER;
    if (!std::filesystem::exists(folder + "/TST8080.ASM")) GTEST_SKIP() << "no " << folder;
    std::string image = as85test::readFile(folder + "/TST8080.COM");
    Memory placed = placedBytes(convertAndAssemble(as85test::readFile(folder + "/TST8080.ASM"), as85conv::Dialect::Cpm));
    ASSERT_FALSE(placed.empty());
    EXPECT_EQ(placed.begin()->first, 0x100u);
    EXPECT_EQ(placed.rbegin()->first - placed.begin()->first + 1, placed.size()) << "a gap in the placed bytes";
    EXPECT_GT(placed.size() + 128, image.size());
    for (const auto& [address, byte] : placed) {
        ASSERT_LT(address - 0x100, image.size());
        ASSERT_EQ(byte, static_cast<unsigned char>(image[address - 0x100])) << "at " << std::hex << address;
    }
}

// The exerciser's preliminary test repeats a block with REPT, which as85
// cannot: it is refused at that line, not converted wrongly.
TEST(RoundTrip, MacroEightyDiagnosticIsRefusedAtItsRepeat) {
    std::string folder = CPU_TESTS_FOLDER;
    if (!std::filesystem::exists(folder + "/8080PRE.MAC")) GTEST_SKIP() << "no " << folder;
    std::string source = as85test::readFile(folder + "/8080PRE.MAC");
    as85conv::Conversion conversion = as85conv::convert(source, as85conv::Dialect::M80);
    ASSERT_FALSE(conversion.refused.empty());
    std::size_t line = conversion.refused[0].line;
    std::size_t at = 0;
    for (std::size_t n = 1; n < line; ++n) at = source.find('\n', at) + 1;
    EXPECT_EQ(source.compare(at, 6, "\trept\t"), 0) << "refused line " << line << ": " << conversion.refused[0].reason;
    EXPECT_NE(conversion.refused[0].reason.find("macros"), std::string::npos);
}

}  // namespace
