// Sources no one writes on purpose: control bytes, bytes above 127, lines
// past the reader's limit, deep nesting, and the capacities of the name pool,
// the symbol table and the error count pushed to their edges. Each must
// assemble to the end with status 0 and a listing whose count and bytes agree
// with the hex file.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "robustness.h"

using namespace std::string_literals;
using as85test::assemble;
using as85test::bodyLines;
using as85test::symbolLines;

namespace {

const std::string Blank16(16, ' ');

// A listing line: its 16 field columns, then the source text.
std::string row(std::string_view fields, std::string_view text) {
    if (fields.size() != 16) ADD_FAILURE() << "fields must be 16 columns: \"" << fields << "\"";
    return std::string(fields) + std::string(text);
}

std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
    return text;
}

// A comment line of n characters.
std::string comment(std::size_t n) {
    std::string line(n, 'x');
    line[0] = ';';
    return line;
}

std::string summary(const std::string& countLine) {
    return std::string(robustness::Banner) + countLine + "\r\n";
}

TEST(HostileInput, NulEndsTheStatementAndTheListedText) {
    auto run = assemble(" NOP\0 JUNK\n MVI A,1\0\n\0\n .END\n"s);
    EXPECT_EQ(robustness::soundness(run), "");
    EXPECT_EQ(bodyLines(run), (std::vector<std::string>{
                                  row("  0000 00       ", " NOP"),
                                  row("  0001 3E 01    ", " MVI A,1"),
                                  row(Blank16, ""),
                                  row(Blank16, " .END"),
                              }));
    EXPECT_EQ(run.hex, "003E01\r\n");
}

// A carriage return is dropped wherever it stands; only a line feed (or
// Ctrl-Z, or the end of the file) ends a line.
TEST(HostileInput, LoneCarriageReturnsAreDropped) {
    auto run = assemble(" MVI A,\r12H\r\n\rNOP\r\n .END\r");
    EXPECT_EQ(robustness::soundness(run), "");
    EXPECT_EQ(bodyLines(run), (std::vector<std::string>{
                                  row("  0000 3E 12    ", " MVI A,12H"),
                                  row("  0002 00       ", "NOP"),
                                  row(Blank16, " .END"),
                              }));
    EXPECT_EQ(run.hex, "3E1200\r\n");
}

// Ctrl-Z ends a line like a line feed and reading goes on after it, even in
// the middle of a statement.
TEST(HostileInput, CtrlZEndsALine) {
    auto run = assemble(" NOP\x1A NOP\r\n MVI A,\x1A" "5\n .END\r\n\x1A");
    EXPECT_EQ(robustness::soundness(run), "");
    EXPECT_EQ(bodyLines(run), (std::vector<std::string>{
                                  row("  0000 00       ", " NOP"),
                                  row("  0001 00       ", " NOP"),
                                  row("Q 0002 3E 00    ", " MVI A,"),
                                  row("  0004 05       ", "5"),
                                  row(Blank16, " .END"),
                              }));
    EXPECT_EQ(run.hex, "00003E0005\r\n");
    EXPECT_EQ(run.console, summary("     1 errors."));
}

// A byte above 127 is a punctuation token like any other: left over it draws
// 'T', as an operand 'Q'. Inside .ASCII text and a character constant it is
// data, with its value unchanged (no sign).
TEST(HostileInput, BytesAbove127) {
    auto run = assemble(" .BYTE 1\x80\n \xFF\n .ASCII /\x80\xFE/\n MVI A,'\xFF'\n .END\n");
    EXPECT_EQ(robustness::soundness(run), "");
    EXPECT_EQ(bodyLines(run), (std::vector<std::string>{
                                  row("T 0000 01       ", " .BYTE 1\x80"),
                                  row("Q 0001 00       ", " \xFF"),
                                  row("  0002 80 FE    ", " .ASCII /\x80\xFE/"),
                                  row("  0004 3E FF    ", " MVI A,'\xFF'"),
                                  row(Blank16, " .END"),
                              }));
    EXPECT_EQ(run.hex, "010080FE3EFF\r\n");
    EXPECT_EQ(run.console, summary("     2 errors."));
}

// A line holds at most 1024 characters; the rest of a longer one is read as
// lines of their own. A line of exactly 1024 is followed by an empty line:
// its line feed is read on its own.
TEST(HostileInput, LinesAroundTheLengthLimit) {
    const std::string c1022 = comment(1022);
    const std::string c1023 = comment(1023);
    const std::string c1024 = comment(1024);
    const std::string nop0 = row("  0000 00       ", " NOP");
    const std::string end = row(Blank16, " .END");
    struct Case {
        std::string line;
        std::vector<std::string> body;
        std::string hex;
    };
    const Case cases[] = {
        {c1022, {row(Blank16, c1022), nop0, end}, "00\r\n"},
        {c1023, {row(Blank16, c1023), nop0, end}, "00\r\n"},
        {c1024, {row(Blank16, c1024), row(Blank16, ""), nop0, end}, "00\r\n"},
        {c1024 + "7", {row(Blank16, c1024), row("  0000 07       ", "7"), row("  0001 00       ", " NOP"), end},
         "0700\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.size());
        auto run = assemble(c.line + "\n NOP\n .END\n");
        EXPECT_EQ(robustness::soundness(run), "");
        EXPECT_EQ(bodyLines(run), c.body);
        EXPECT_EQ(run.hex, c.hex);
    }
}

TEST(HostileInput, LineOfAHundredThousandCharacters) {
    auto run = assemble(std::string(100000, ';') + "\n NOP\n .END\n");
    EXPECT_EQ(robustness::soundness(run), "");
    // 97 pieces of 1024 characters and one of 672.
    std::vector<std::string> expected(97, row(Blank16, std::string(1024, ';')));
    expected.push_back(row(Blank16, std::string(672, ';')));
    expected.push_back(row("  0000 00       ", " NOP"));
    expected.push_back(row(Blank16, " .END"));
    EXPECT_EQ(bodyLines(run), expected);
    EXPECT_EQ(run.hex, "00\r\n");

    // The same length of identifier characters, digits and punctuation.
    std::string mixed;
    while (mixed.size() < 100000) mixed += "ABC$.9_(+'x;";
    auto mixedRun = assemble(mixed + "\n .END\n");
    EXPECT_EQ(robustness::soundness(mixedRun), "");
}

// Recursion as deep as a line allows: 1000 parentheses left open, and 500
// pairs closed again.
TEST(HostileInput, DeeplyNestedParentheses) {
    const std::string open = std::string(" .WORD ").append(1000, '(').append("1");
    const std::string closed = std::string(" .WORD ").append(500, '(').append("2").append(500, ')');
    auto run = assemble(open + "\n" + closed + "\n .END\n");
    EXPECT_EQ(robustness::soundness(run), "");
    EXPECT_EQ(bodyLines(run), (std::vector<std::string>{
                                  row(") 0000 01 00    ", open),
                                  row("  0002 02 00    ", closed),
                                  row(Blank16, " .END"),
                              }));
    EXPECT_EQ(run.hex, "01000200\r\n");
}

// The error count is not cut at 16 bits: 70,000 flagged lines are reported
// as such, not as 4464.
TEST(HostileInput, SeventyThousandErrorLines) {
    std::string source;
    for (int i = 0; i < 70000; ++i) source += "?\n";
    auto run = assemble(source);
    EXPECT_EQ(robustness::soundness(run), "");
    EXPECT_EQ(run.console, summary(" 70000 errors."));
    std::string hex;
    for (int line = 0; line < 70000 / 16; ++line) hex += std::string(32, '0') + "\r\n";
    EXPECT_EQ(run.hex, hex);
}

// One label per line, each name sorting before all earlier ones, so that
// every entry moves the whole table up. The 4097th name draws 'S' and is not
// entered; no other symbol changes.
TEST(HostileInput, SymbolTableFullAtExactly4096) {
    for (int labels : {4096, 4097}) {
        SCOPED_TRACE(labels);
        std::string source;
        for (int i = 0; i < labels; ++i) source.append("S").append(std::to_string(9999 - i)).append(": NOP\n");
        auto run = assemble(source + " .END\n");
        EXPECT_EQ(robustness::soundness(run), "");

        std::vector<std::string> body = bodyLines(run);
        ASSERT_EQ(body.size(), static_cast<std::size_t>(labels) + 1);
        EXPECT_EQ(body[4095], row("  0FFF 00       ", "S5904: NOP"));
        if (labels == 4097) {
            EXPECT_EQ(body[4096], row("S 1000 00       ", "S5903: NOP"));
            EXPECT_EQ(run.console, summary("     1 errors."));
        } else {
            EXPECT_EQ(run.console, summary(" No errors."));
        }

        // Three cells to a line, ascending: S5904 .. S9999, each at its address.
        std::vector<std::string> cells;
        for (const std::string& line : symbolLines(run)) {
            for (std::size_t at = 0; at < line.size(); at += 26) cells.push_back(line.substr(at, 26));
        }
        ASSERT_EQ(cells.size(), 4096u);
        for (unsigned i = 0; i < cells.size(); ++i) {
            unsigned name = 5904 + i;
            std::string expected = std::string(" ").append(hex4(9999 - name)).append("  S").append(std::to_string(name));
            if (i % 3 != 2 && i + 1 != cells.size()) expected.resize(26, ' ');  // no blanks end a line
            ASSERT_EQ(cells[i], expected) << "cell " << i;
        }
    }
}

// 32 labels of 1000 characters and one of `last`, then a NOP. In pass 2 every
// capture starts where the entered names end, so the long labels draw 'O'
// there; the NOP line shows whether its three characters still fit. A name
// that would reach past the pool is not entered.
TEST(HostileInput, NamePoolFilledToItsEdgeAndPast) {
    struct Case {
        std::size_t last;        // length of the last label
        std::size_t entered;     // symbols in the table
        char nopLetter;          // the NOP line's letter
    };
    const Case cases[] = {
        {765, 33, ' '},  // 32765 characters entered; NOP fills 32765 to 32767
        {766, 33, 'O'},  // NOP's last character would land on 32768
        {768, 33, 'O'},  // the entered names fill the pool exactly
        {769, 32, ' '},  // the last label's 769th character would land on 32768
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        std::vector<std::string> labels;
        for (int i = 0; i < 32; ++i) {
            labels.push_back(std::string{static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26)} +
                             std::string(998, 'X'));
        }
        labels.push_back(std::string("ZZ").append(c.last - 2, 'Y'));
        std::string source;
        for (const std::string& label : labels) source += label + ": NOP\n";
        source += " NOP\n";
        auto run = assemble(source);
        EXPECT_EQ(robustness::soundness(run), "");

        std::vector<std::string> expected;
        for (unsigned i = 0; i < labels.size(); ++i) {
            expected.push_back(row(std::string("O ").append(hex4(i)).append(" 00       "), labels[i] + ": NOP"));
        }
        expected.push_back(row(std::string(1, c.nopLetter) + " 0021 00       ", " NOP"));
        EXPECT_EQ(bodyLines(run), expected);
        // Names longer than a line can show stand one to a line.
        EXPECT_EQ(symbolLines(run).size(), c.entered);
    }
}

// The product of two large words overflowed int, which is undefined; it
// keeps the low 16 bits like every other operation.
TEST(HostileInput, product_of_large_words_wraps) {
    auto run = assemble(" .WORD 0FFFFH*0FFFFH,0FFFFH*0EEEEH\n .END\n");
    EXPECT_EQ(robustness::soundness(run), "");
    EXPECT_EQ(run.hex, "01001211\r\n");
}

TEST(HostileInput, ArbitraryBinaryData) {
    std::string everyByte;
    for (int round = 0; round < 8; ++round) {
        for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    }
    std::mt19937 random(20240601);
    std::string noise(1 << 16, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    for (const std::string& source : {everyByte, noise}) {
        auto run = assemble(source);
        EXPECT_EQ(robustness::soundness(run), "");
    }
}

}  // namespace
