// Round trips: Intel-style programs converted, assembled in-process, and the
// listing's bytes compared with the expected ones address by address. The
// small programs carry their expected bytes in "expect ADDR: XX XX" comments;
// the public CPU diagnostic is compared with its own CP/M image.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "convert.h"
#include "placed_bytes.h"
#include "support/assemble.h"

namespace {

using as85convtest::convertAndAssemble;
using as85convtest::expectedBytes;
using as85convtest::Memory;
using as85convtest::placedBytes;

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
