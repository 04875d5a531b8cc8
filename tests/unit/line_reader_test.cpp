// The line reader: how the bytes of a source file become lines, and what the
// assembler makes of a line's control characters.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/source_file.h"
#include "support/assemble.h"

namespace {

using Lines = std::vector<std::string>;

std::string repeat(std::size_t n, char c) {
    return std::string(n, c);
}

// Every line the reader delivers for these bytes, up to the end of the file.
// Lines are taken up to their NUL, so a test of a stored NUL looks at the
// buffer itself.
Lines readAll(const std::string& bytes) {
    std::string path = as85test::scratchFolder() + "/SRC.ASM";
    as85test::writeFile(path, bytes);
    platform::openSourceFile(path.c_str());
    Lines lines;
    char line[platform::MaxLineLength + 1];
    while (platform::readSourceLine(line)) {
        lines.emplace_back(line);
        if (lines.size() > bytes.size() + 2) {
            ADD_FAILURE() << "the reader does not come to an end";
            break;
        }
    }
    // Past the end, every read is an empty line.
    for (int i = 0; i < 3; ++i) {
        line[0] = 'x';
        EXPECT_FALSE(platform::readSourceLine(line));
        EXPECT_EQ(line[0], '\0');
    }
    platform::closeSourceFile();
    return lines;
}

struct ReaderCase {
    const char* what;
    std::string bytes;
    Lines lines;
};

TEST(LineReader, SplitsBytesIntoLines) {
    const std::string l1023 = repeat(1023, 'a');
    const std::string l1024 = repeat(1024, 'b');
    const ReaderCase cases[] = {
        {"empty file", "", {}},
        {"one line", "NOP\n", {"NOP"}},
        {"last line without line feed", "NOP\nHLT", {"NOP", "HLT"}},
        {"CR LF line ends", "A\r\nB\r\n", {"A", "B"}},
        {"carriage return inside a line", "A\rB\r\rC\n", {"ABC"}},
        {"carriage returns only", "\r\r\n", {""}},
        {"lone CR at the end", "A\r", {"A"}},
        {"empty lines", "\n\n", {"", ""}},
        {"Ctrl-Z ends a line and reading goes on", "A\x1A" "B\n", {"A", "B"}},
        {"Ctrl-Z after the last line", "A\n\x1A", {"A", ""}},
        {"Ctrl-Z then more text", "\x1A\x1A" "C", {"", "", "C"}},
        {"other control characters are kept", "\tA\x01\x0C\x7F\xFF\n", {"\tA\x01\x0C\x7F\xFF"}},
        {"1023 characters", l1023 + "\n", {l1023}},
        {"1024 characters: the line feed is a line of its own", l1024 + "\n", {l1024, ""}},
        {"1024 characters and CR LF", l1024 + "\r\n", {l1024, ""}},
        {"1024 characters at the end of the file", l1024, {l1024}},
        {"1025 characters: 1024, then one", l1024 + "z\n", {l1024, "z"}},
        {"a dropped CR does not count", repeat(1000, 'c') + "\r" + repeat(24, 'c') + "\n", {repeat(1024, 'c'), ""}},
        {"2049 characters", l1024 + l1024 + "q\n", {l1024, l1024, "q"}},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readAll(c.bytes), c.lines);
    }
}

TEST(LineReader, NulIsStoredLikeAnyCharacter) {
    std::string path = as85test::scratchFolder() + "/NUL.ASM";
    as85test::writeFile(path, std::string("A\0B\nC\n", 6));
    platform::openSourceFile(path.c_str());
    char line[platform::MaxLineLength + 1];
    std::memset(line, 'x', sizeof line);
    ASSERT_TRUE(platform::readSourceLine(line));
    EXPECT_EQ(std::string(line, 4), std::string("A\0B\0", 4));
    ASSERT_TRUE(platform::readSourceLine(line));
    EXPECT_STREQ(line, "C");
    platform::closeSourceFile();
}

// Lines that straddle the ends of the reader's blocks, whatever their size:
// the file is far longer than any sensible buffer, with CR LF pairs, lone
// CRs and Ctrl-Zs falling at every offset.
TEST(LineReader, LongFileMatchesLineByLineModel) {
    std::string bytes;
    Lines expected;
    std::string current;
    unsigned seed = 12345;
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    while (bytes.size() < 300000) {
        std::size_t length = next(40) == 0 ? 1024 + next(3) : next(90);
        for (std::size_t i = 0; i < length; ++i) {
            char c = static_cast<char>('A' + next(26));
            if (next(50) == 0) {
                bytes += '\r';  // dropped
            }
            bytes += c;
            current += c;
            if (current.size() == 1024) {
                expected.push_back(current);
                current.clear();
            }
        }
        unsigned end = next(3);
        bytes += end == 0 ? "\n" : end == 1 ? "\r\n" : "\x1A";
        expected.push_back(current);
        current.clear();
    }
    EXPECT_EQ(readAll(bytes), expected);
}

// What the assembler makes of the reader's lines.
TEST(LineReader, ControlCharactersInAssembledSource) {
    static constexpr char Source[] =
        "A = 1\x1A" "B = 2\r\n"  // Ctrl-Z: two statements, two listing lines
        "C =\r 3\r\n"            // the CR inside the line is gone from the listing too
        "D = 4\0 5 junk\n"       // NUL: the statement and the listed text end there
        "E = 6";                 // no line feed: still assembled
    auto run = as85test::assemble(std::string(Source, sizeof Source - 1));
    EXPECT_EQ(as85test::bodyLines(run), (Lines{
                                            "                A = 1",
                                            "                B = 2",
                                            "                C = 3",
                                            "                D = 4",
                                            "                E = 6",
                                        }));
    EXPECT_EQ(as85test::symbolLines(run),
              (Lines{"=0001  A" + repeat(18, ' ') + "=0002  B" + repeat(18, ' ') + "=0003  C",
                     "=0004  D" + repeat(18, ' ') + "=0006  E"}));
    EXPECT_NE(run.listing.find(" No errors."), std::string::npos);
}

TEST(LineReader, LongLinesInAssembledSource) {
    // 1024 characters, then the same line with one character more: the
    // 1025th becomes a line of its own, byte data 07 at address 0000.
    const std::string line1024 = "X = 1" + repeat(1019, ' ');
    auto run = as85test::assemble(line1024 + "\n" + line1024 + "7\n");
    EXPECT_EQ(as85test::bodyLines(run), (Lines{
                                            repeat(16, ' ') + line1024,
                                            repeat(16, ' '),
                                            repeat(16, ' ') + line1024,
                                            "  0000 07       7",
                                        }));
    EXPECT_EQ(run.hex, "07\r\n");
}

TEST(LineReader, EmptySourceGivesEmptyTableAndNoLines) {
    auto run = as85test::assemble("");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.listing, "\r\n\r\n No errors.\r\n\r\n");
    EXPECT_EQ(run.hex, "");
    EXPECT_TRUE(run.hexExists);
}

}  // namespace
