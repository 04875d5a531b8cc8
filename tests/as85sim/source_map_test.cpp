// The debug adapter's map between the lines a user sees and the addresses
// of their statements: the source's lines as editors count them (line feeds,
// CR LF alike), the listing's own lines, breakpoints on lines with no code
// moved on to the next statement that has bytes, and a listing made from
// another version of the source refused.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "as85lst/listing_reader.h"
#include "as85sim/source_map.h"
#include "support/assemble.h"

namespace {

using as85sim::SourceMap;

// Addresses by hand: MVI A,1 is two bytes at 0100H, the .BYTE's five bytes
// from 0102H (its last two on a continuation line), then an empty .ASCII,
// whose line shows the address 0107H but places no byte, and NOP at 0107H.
constexpr const char* Source =
    "; numbers\n"                  // 1
    "        .ABS\n"               // 2
    "        . = 100H\n"           // 3
    "\n"                           // 4
    "START:\n"                     // 5
    "        MVI A,1\n"            // 6
    "TABLE:  .BYTE 1,2,3,4,5\n"    // 7
    "        .ASCII //\n"         // 8
    "        NOP\n"                // 9
    "        .END START\n";        // 10

as85lst::Listing listingOf(const std::string& source) {
    const as85test::Assembly assembly = as85test::assemble(source);
    return as85lst::readListing(assembly.listing, "PROG.LST");
}

std::string withCrLf(std::string_view text) {
    std::string lines;
    for (const char c : text) {
        if (c == '\n') lines += '\r';
        lines += c;
    }
    return lines;
}

TEST(SourceMap, LinesAndAddressesOfASource) {
    for (const std::string& source : {std::string(Source), withCrLf(Source)}) {
        const SourceMap map = SourceMap::ofSource(listingOf(source), "PROG.ASM", source);
        struct At {
            std::uint16_t address;
            std::optional<std::size_t> line;
        };
        // Only where a statement's bytes begin is a line.
        for (const At at : {At{0x0100, 6}, At{0x0101, std::nullopt}, At{0x0102, 7}, At{0x0105, std::nullopt},
                            At{0x0107, 9}, At{0x0108, std::nullopt}}) {
            EXPECT_EQ(map.lineAt(at.address), at.line) << std::hex << at.address;
        }
        struct Breakpoint {
            std::size_t asked;
            std::size_t line;
            std::uint16_t address;
        };
        // A comment, a blank line, .ABS, the origin, a label alone and the
        // empty string run nothing: the breakpoint goes to the next line
        // with bytes.
        for (const Breakpoint b : {Breakpoint{1, 6, 0x0100}, Breakpoint{4, 6, 0x0100}, Breakpoint{5, 6, 0x0100},
                                   Breakpoint{6, 6, 0x0100}, Breakpoint{7, 7, 0x0102}, Breakpoint{8, 9, 0x0107}}) {
            const std::optional<SourceMap::Placed> placed = map.breakpointFor(b.asked);
            ASSERT_TRUE(placed) << b.asked;
            EXPECT_EQ(placed->line, b.line) << b.asked;
            EXPECT_EQ(placed->address, b.address) << b.asked;
        }
        EXPECT_FALSE(map.breakpointFor(10)) << ".END has no bytes, and nothing follows it";
    }
}

// A line longer than the 1024 characters the assembler reads at once is two
// statements on one editor's line: NOP, and after the blanks that fill the
// first 1024 characters, MVI A,1. The line's breakpoint is the first one.
TEST(SourceMap, ALineReadAsTwoStatementsBreaksAtTheFirst) {
    std::string source = "        .ABS\n        . = 100H\n        NOP";
    source.resize(source.size() + 1024 - 11, ' ');
    source += "MVI A,1\n        .END\n";
    const SourceMap map = SourceMap::ofSource(listingOf(source), "PROG.ASM", source);
    EXPECT_EQ(map.lineAt(0x0100), 3U);
    EXPECT_EQ(map.lineAt(0x0101), 3U);
    const std::optional<SourceMap::Placed> placed = map.breakpointFor(3);
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->address, 0x0100);
}

// A listing debugged as it is: the lines are its own, past the symbol table.
TEST(SourceMap, TheListingsOwnLines) {
    const as85lst::Listing listing = listingOf(Source);
    const SourceMap map = SourceMap::ofListing(listing);
    for (const as85lst::BodyLine& line : listing.lines) {
        if (line.text.find("MVI A,1") != std::string::npos) {
            EXPECT_EQ(map.lineAt(0x0100), line.fileLine);
        }
        if (line.text.find("NOP") != std::string::npos) {
            EXPECT_EQ(map.lineAt(0x0107), line.fileLine);
        }
    }
    ASSERT_TRUE(map.lineAt(0x0100));
    EXPECT_GT(*map.lineAt(0x0100), 6U) << "below the symbol table";
}

TEST(SourceMap, AListingOfAnotherVersionOfTheSourceIsRefused) {
    std::string edited = Source;
    edited[edited.find("MVI A,1") + 6] = '2';
    EXPECT_THROW(SourceMap::ofSource(listingOf(Source), "PROG.ASM", edited), as85lst::NotAListing);
}

}  // namespace
