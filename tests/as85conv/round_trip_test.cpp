// Round trips: Intel-style programs converted, assembled in-process, and the
// listing's bytes compared with the expected ones address by address. The
// small programs carry their expected bytes in "expect ADDR: XX XX" comments;
// the public CPU diagnostic is compared with its own CP/M image.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "as85conv/convert.h"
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
TEST(RoundTrip, AsProgram) { roundTrip("as.asm", as85conv::Dialect::As); }

// A CP/M program's .COM file is its bytes from 0100H, padded to whole
// 128-byte records; what the program skips or reserves (ORG forward, DS)
// places no bytes here and is zero in the image.
Memory matchesItsImage(const char* source, const char* image, as85conv::Dialect dialect) {
    std::string folder = CPU_TESTS_FOLDER;
    std::string bytes = as85test::readFile(folder + "/" + image);
    Memory placed = placedBytes(convertAndAssemble(as85test::readFile(folder + "/" + source), dialect));
    EXPECT_FALSE(placed.empty());
    if (placed.empty()) return placed;
    EXPECT_EQ(placed.begin()->first, 0x100u);
    EXPECT_LE(placed.rbegin()->first - 0x100, bytes.size());
    for (std::size_t offset = 0; offset < bytes.size(); ++offset) {
        auto found = placed.find(static_cast<unsigned>(0x100 + offset));
        unsigned expected = static_cast<unsigned char>(bytes[offset]);
        unsigned actual = found == placed.end() ? 0 : found->second;
        if (actual != expected) {
            ADD_FAILURE() << "at " << std::hex << 0x100 + offset << ": " << actual << " for " << expected;
            break;
        }
    }
    return placed;
}

TEST(RoundTrip, CpuDiagnosticMatchesItsImage) {
    if (!std::filesystem::exists(std::string(CPU_TESTS_FOLDER) + "/TST8080.ASM")) GTEST_SKIP() << "no " << CPU_TESTS_FOLDER;
    Memory placed = matchesItsImage("TST8080.ASM", "TST8080.COM", as85conv::Dialect::Cpm);
    ASSERT_FALSE(placed.empty());
    EXPECT_EQ(placed.rbegin()->first - placed.begin()->first + 1, placed.size()) << "a gap in the placed bytes";
}

// The exerciser's preliminary test: macros with '&' joining names, REPT
// blocks with SET variables, a label on a REPT.
TEST(RoundTrip, MacroEightyDiagnosticWithItsMacrosMatchesItsImage) {
    if (!std::filesystem::exists(std::string(CPU_TESTS_FOLDER) + "/8080PRE.MAC")) GTEST_SKIP() << "no " << CPU_TESTS_FOLDER;
    matchesItsImage("8080PRE.MAC", "8080PRE.COM", as85conv::Dialect::M80);
}

}  // namespace
