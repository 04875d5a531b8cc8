// The statement loop: labels and assignments, the end of a pass, which
// letters are counted, and the summary in the listing and on the console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/assemble.h"

namespace {

using Lines = std::vector<std::string>;

using as85test::Banner;
using as85test::blanks;

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Driver, LabelsTakeTheCounterOfTheirLine) {
    auto run = as85test::assemble(
        " 1,2\n"
        "L1: L2: NOP\n"
        "L3\t:\n"
        "L4: ; comment\n"
        "H(1234H)\n");  // "(" after a name: byte data, not a label
    EXPECT_EQ(as85test::bodyLines(run), (Lines{
                                            "  0000 01 02     1,2",
                                            "  0002 00       L1: L2: NOP",
                                            "                L3\t:",
                                            "                L4: ; comment",
                                            "  0003 12       H(1234H)",
                                        }));
    EXPECT_EQ(as85test::symbolLines(run),
              (Lines{" 0002  L1" + blanks(17) + " 0002  L2" + blanks(17) + " 0003  L3", " 0003  L4"}));
    EXPECT_EQ(run.hex, "01020012\r\n");
}

TEST(Driver, AssignmentsEndTheirLine) {
    auto run = as85test::assemble(
        "X = 5 3\n"
        "Y = 6 ; a comment is no left-over\n"
        "STEP = 2\n"
        " .WORD LATE\n"  // before its first assignment: the value pass 1 left
        "COUNT = 1\n"
        " .WORD COUNT\n"
        "COUNT = COUNT + STEP\n"
        " .WORD COUNT\n"
        "LATE = 7\n"
        "LATE = 9\n");
    EXPECT_EQ(as85test::bodyLines(run), (Lines{
                                            "T               X = 5 3",
                                            "                Y = 6 ; a comment is no left-over",
                                            "                STEP = 2",
                                            "  0000 09 00     .WORD LATE",
                                            "                COUNT = 1",
                                            "  0002 01 00     .WORD COUNT",
                                            "                COUNT = COUNT + STEP",
                                            "  0004 03 00     .WORD COUNT",
                                            "                LATE = 7",
                                            "                LATE = 9",
                                        }));
    EXPECT_EQ(as85test::symbolLines(run), (Lines{
                                              "=0003  COUNT" + blanks(14) + "=0009  LATE" + blanks(15) + "=0002  STEP",
                                              "=0005  X" + blanks(18) + "=0006  Y",
                                          }));
    EXPECT_TRUE(endsWith(run.console, "     1 errors.\r\n"));
}

TEST(Driver, NothingAfterEndIsReadListedOrEntered) {
    auto run = as85test::assemble(
        "A = 1\n"
        " .END\n"
        "B = 2\n"
        "C: NOP\n"
        " 1 2 3 junk\n");
    EXPECT_EQ(run.listing,
              "=0001  A\r\n"
              "\r\n"
              "                A = 1\r\n"
              "                 .END\r\n"
              "\r\n"
              " No errors.\r\n"
              "\r\n");
    EXPECT_EQ(run.hex, "");
}

TEST(Driver, LettersOfPassOneAloneAreNeitherShownNorCounted) {
    // Y is a forward reference in pass 1 only.
    auto run = as85test::assemble("X = Y\nY = 1\n");
    EXPECT_EQ(as85test::bodyLines(run), (Lines{"                X = Y", "                Y = 1"}));
    EXPECT_EQ(run.console, Banner + " No errors.\r\n");
    EXPECT_TRUE(endsWith(run.listing, "\r\n\r\n No errors.\r\n\r\n"));
}

// Pass 1 lets a definition replace an external name; pass 2 does not. Here
// E is declared external, X is a label in the external section that ". = E"
// opens, and then E is given a value: pass 1 takes it, so in pass 2 ". = E"
// is an absolute 100H and X meets its own pass-1 definition (0000, external)
// at another address, which is a redefinition: 'M', and X keeps 0000.
TEST(Driver, PassTwoTreatsAnExternalReplacedInPassOneAsDefined) {
    auto run = as85test::assemble(
        "        .GLOBL  E\n"
        "        . = E\n"
        "X:      NOP\n"
        "E = 100H\n"
        "        JMP X\n"
        "        .END\n");
    EXPECT_EQ(as85test::symbolLines(run), (Lines{"=0100  E" + blanks(18) + " 0000E X"}));
    EXPECT_EQ(as85test::bodyLines(run), (Lines{
                                            "                        .GLOBL  E",
                                            "                        . = E",
                                            "M 0100 00       X:      NOP",
                                            "                E = 100H",
                                            "  0101 C3 00 00\"        JMP X",
                                            "                        .END",
                                        }));
    EXPECT_EQ(run.hex, "00C30000\r\n");
    EXPECT_EQ(run.console, Banner + "     1 errors.\r\n");
}

TEST(Driver, SummaryCountsLinesWithALetter) {
    struct Case {
        int faultyLines;
        const char* summary;
    };
    const Case cases[] = {
        {0, " No errors."},
        {1, "     1 errors."},
        {12, "    12 errors."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faultyLines);
        std::string source = "OK = 1\n";
        for (int i = 0; i < c.faultyLines; ++i) {
            // Two faults on one line count once.
            source += i % 2 == 0 ? "A = 1 2\n" : "B = UNDEF 2\nC = 3\n";
        }
        auto run = as85test::assemble(source);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.console, Banner + c.summary + "\r\n");
        EXPECT_TRUE(endsWith(run.listing, std::string("\r\n\r\n") + c.summary + "\r\n\r\n"));
    }
}

TEST(Driver, ErrorCountDoesNotWrapAt65536) {
    std::string source;
    source.reserve(70000 * 8);
    for (int i = 0; i < 70000; ++i) source += "A = 1 2\n";
    auto run = as85test::assemble(source);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, Banner + " 70000 errors.\r\n");
    EXPECT_TRUE(endsWith(run.listing, "T               A = 1 2\r\n\r\n 70000 errors.\r\n\r\n"));
}

}  // namespace
