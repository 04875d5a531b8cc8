// The symbol table at the head of the listing: the cell of each kind of
// symbol, cells at multiples of 26 columns, and where a line is broken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/assemble.h"

namespace {

using Lines = std::vector<std::string>;
using as85test::blanks;

// The cell of an absolute label at 0000.
std::string cell(const std::string& name) {
    return " 0000  " + name;
}

TEST(SymbolListing, EmptyTableIsOneEmptyLine) {
    auto run = as85test::assemble(" 1\n");
    EXPECT_EQ(run.listing, "\r\n  0000 01        1\r\n\r\n No errors.\r\n\r\n");
}

TEST(SymbolListing, CellMarksThreeToALine) {
    auto run = as85test::assemble(
        " .REL\n"
        " . = . + 100H\n"
        "START:\n"
        "SIZE = 16.\n"
        " .GLOBL EXT\n"
        " NEVER\n");
    EXPECT_EQ(as85test::symbolLines(run), (Lines{
                                              "=0000E EXT" + blanks(16) + " ****  NEVER" + blanks(14) + "=0010  SIZE",
                                              " 0100\" START",
                                          }));
    // The table ends with one empty line, then the listing lines follow.
    Lines all = as85test::crlfLines(run.listing);
    ASSERT_GE(all.size(), 4u);
    EXPECT_EQ(all[2], "");
    EXPECT_EQ(all[3], blanks(16) + " .REL");
}

struct LayoutCase {
    const char* what;
    Lines names;  // each the label of a line of its own, all at 0000
    Lines lines;
};

TEST(SymbolListing, CellsAndLineBreaks) {
    const std::string a19(19, 'A'), b19(19, 'B'), c19(19, 'C');
    const std::string a20(20, 'A'), b20(20, 'B'), b21(21, 'B'), b22(22, 'B');
    const std::string c74(74, 'C'), e73(73, 'E'), f1000(1000, 'F');
    const LayoutCase cases[] = {
        {"names of 19 characters fill their cells, no blank between",
         {a19, b19, c19, "D"},
         {cell(a19) + cell(b19) + cell(c19), cell("D")}},
        {"a 20-character name takes a cell of 52 columns; a second one still fits",
         {a20, b20, "C"},
         {cell(a20) + blanks(25) + cell(b20), cell("C")}},
        {"the second cell may end at the 80th character",
         {a20, b21},
         {cell(a20) + blanks(25) + cell(b21)}},
        {"a cell that would pass the 80th character starts a new line",
         {a20, b22},
         {cell(a20), cell(b22)}},
        {"after text ending at column 53, a short cell would end at 86",
         {a19, b20, "C"},
         {cell(a19) + cell(b20), cell("C")}},
        {"names longer than 73 characters are cut to 73",
         {"B", c74, "D", e73, f1000},
         {cell("B"), cell(std::string(73, 'C')), cell("D"), cell(e73), cell(std::string(73, 'F'))}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string source;
        for (const std::string& name : c.names) source += name + ":\n";
        auto run = as85test::assemble(source);
        Lines lines = as85test::symbolLines(run);
        EXPECT_EQ(lines, c.lines);
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), 80u);
            EXPECT_NE(line.back(), ' ');
        }
    }
}

TEST(SymbolListing, ShowsTheTableAsPassOneLeftIt) {
    // Assigned twice: the last value of pass 1. Used before its definition:
    // defined by the end of pass 1, so no asterisks.
    auto run = as85test::assemble(
        "V = 1\n"
        " FWD\n"
        "V = 2\n"
        "FWD: .END\n");
    EXPECT_EQ(as85test::symbolLines(run), (Lines{" 0001  FWD" + blanks(16) + "=0002  V"}));
}

}  // namespace
