/*
 * Runs the whole assembler and checks its exit status, console text, listing, hex output and
 * whether an object file exists. A short absolute program must give the symbol table, each source
 * line with its address and bytes, and the summary. A missing or all-blank file name gives only
 * the banner and a message.
 */
#include <gtest/gtest.h>

#include "support/assemble.h"

using as85test::assemble;

namespace {

using as85test::Banner;

TEST(WholeRun, FiveLineProgramGivesListingHexAndSummary) {
    auto run = assemble(
        "; TEST\n"
        "        .ABS\n"
        "START:  MVI A,10\n"
        "        JMP START\n"
        "        .END\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, std::string(Banner) + " No errors.\r\n");
    EXPECT_EQ(run.listing,
              " 0000  START\r\n"
              "\r\n"
              "                ; TEST\r\n"
              "                        .ABS\r\n"
              "  0000 3E 10    START:  MVI A,10\r\n"
              "  0002 C3 00 00         JMP START\r\n"
              "                        .END\r\n"
              "\r\n"
              " No errors.\r\n"
              "\r\n");
    // The five code bytes come out as one hex line, and the absolute program writes no object
    // file.
    EXPECT_EQ(run.hex, "3E10C30000\r\n");
    EXPECT_FALSE(run.objectExists);
}

TEST(WholeRun, MissingOrBlankNameGivesMessageOnly) {
    const std::string expected = std::string(Banner) + "You have to supply a source file name.\r\n";
    for (auto argv : {std::vector<const char*>{"as85"}, std::vector<const char*>{"as85", "   "}}) {
        auto run = as85test::runProgram(argv);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.console, expected);
    }
}

}  // namespace
