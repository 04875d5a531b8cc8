// Hand-written listings with the Intel HEX, binary image and diagnostics
// that as85lst must make of them. Checksums and images are worked out by
// hand from the bytes in the listing.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <utility>

#include "fixture.h"
#include "support/assemble.h"

using as85test::readFile;
using as85test::scratchFolder;
using as85test::writeFile;
using lsttest::crlf;
using lsttest::runTool;

namespace {

struct Case {
    const char* name;
    const char* source;
    const char* listing;
    const char* intelHex;  // with --force where the listing counts errors
    std::string binary;    // default fill FF, from the lowest address
    const char* diagnostics;
    int diagStatus;
};

std::string image(std::size_t size, std::initializer_list<std::pair<std::size_t, unsigned char>> bytes) {
    std::string out(size, '\xFF');
    for (auto [at, value] : bytes) out[at] = static_cast<char>(value);
    return out;
}

const Case Cases[] = {
    {"nothing_but_end",
     "        .END\n",
     "\n"
     "                        .END\n"
     "\n"
     " No errors.\n"
     "\n",
     ":00000001FF\n", "", "", 0},

    {"one_block_from_zero",
     "; TEST\n"
     "        .ABS\n"
     "START:  MVI A,10\n"
     "        JMP START\n"
     "        .END\n",
     " 0000  START\n"
     "\n"
     "                ; TEST\n"
     "                        .ABS\n"
     "  0000 3E 10    START:  MVI A,10\n"
     "  0002 C3 00 00         JMP START\n"
     "                        .END\n"
     "\n"
     " No errors.\n"
     "\n",
     // 05+00+00+00+3E+10+C3+00+00 = 116, checksum 100-16 = EA
     ":050000003E10C30000EA\n"
     ":00000001FF\n",
     std::string("\x3E\x10\xC3\x00\x00", 5), "", 0},

    // Placed out of order; an 18-byte run split after 16 bytes; gaps at
    // 1012-1013 and 1018-101F; continuation lines of .ASCII and .WORD.
    {"runs_gaps_and_continuations",
     "        . = 1020H\n"
     "        HLT\n"
     "        . = 1000H\n"
     "MSG:    .ASCII /ABCDEFGHIJKLMNOPQR/\n"
     "        . = 1014H\n"
     "        .WORD 0ABCDH, 1234H\n"
     "        .END\n",
     " 1000  MSG\n"
     "\n"
     "                        . = 1020H\n"
     "  1020 76               HLT\n"
     "                        . = 1000H\n"
     "  1000 41 42 43 MSG:    .ASCII /ABCDEFGHIJKLMNOPQR/\n"
     "  1003 44 45 46 \n"
     "  1006 47 48 49 \n"
     "  1009 4A 4B 4C \n"
     "  100C 4D 4E 4F \n"
     "  100F 50 51 52 \n"
     "                        . = 1014H\n"
     "  1014 CD AB            .WORD 0ABCDH, 1234H\n"
     "  1016 34 12    \n"
     "                        .END\n"
     "\n"
     " No errors.\n"
     "\n",
     // 10+10+00+00 + (41+...+50 = 488) = 4A8, checksum 58
     ":101000004142434445464748494A4B4C4D4E4F5058\n"
     // 02+10+10+51+52 = C5, checksum 3B
     ":0210100051523B\n"
     // 04+10+14+CD+AB+34+12 = 1E6, checksum 1A
     ":04101400CDAB34121A\n"
     // 01+10+20+76 = A7, checksum 59
     ":011020007659\n"
     ":00000001FF\n",
     std::string("ABCDEFGHIJKLMNOPQR\xFF\xFF\xCD\xAB\x34\x12") + std::string(8, '\xFF') + "\x76", "", 0},

    // The counter runs from FFFF on to 0000 within one instruction.
    {"wraps_past_ffff",
     "        . = 0FFFEH\n"
     "        JMP 1234H\n"
     "        .END\n",
     "\n"
     "                        . = 0FFFEH\n"
     "  FFFE C3 34 12         JMP 1234H\n"
     "                        .END\n"
     "\n"
     " No errors.\n"
     "\n",
     // 01+00+00+00+12 = 13, checksum ED; 02+FF+FE+00+C3+34 = 2F6, checksum 0A
     ":0100000012ED\n"
     ":02FFFE00C3340A\n"
     ":00000001FF\n",
     image(0x10000, {{0x0000, 0x12}, {0xFFFE, 0xC3}, {0xFFFF, 0x34}}), "", 0},

    // Letters on a statement and on its continuation line; lines after
    // .END are not listed.
    {"errors_on_statement_and_continuation",
     "; bad data\n"
     "\n"
     "        .BYTE 1,Z,3,100H,5\n"
     "        MOV M,M\n"
     "        .END\n"
     "junk after the end\n",
     " ****  Z\n"
     "\n"
     "                ; bad data\n"
     "                \n"
     "U 0000 01 00 03         .BYTE 1,Z,3,100H,5\n"
     "V 0003 00 05    \n"
     "H 0005 76               MOV M,M\n"
     "                        .END\n"
     "\n"
     "     3 errors.\n"
     "\n",
     // 06+01+00+03+00+05+76 = 85, checksum 7B
     ":060000000100030005767B\n"
     ":00000001FF\n",
     std::string("\x01\x00\x03\x00\x05\x76", 6),
     "PROG.ASM:3: error U: undefined symbol Z\n"
     "PROG.ASM:3: error V: value out of range\n"
     "PROG.ASM:4: error H: MOV with M as both operands (the code of HLT)\n",
     1},
};

class Conversion : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        folder = scratchFolder();
        writeFile(folder + "/PROG.ASM", crlf(GetParam().source));
        writeFile(folder + "/PROG.LST", crlf(GetParam().listing));
    }
    std::string folder;
};

TEST_P(Conversion, IntelHexBesideTheListing) {
    auto run = runTool({"ihex", folder + "/PROG.LST", "--force"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(readFile(folder + "/PROG.IHX"), crlf(GetParam().intelHex));
}

TEST_P(Conversion, BinaryImageBesideTheListing) {
    auto run = runTool({"bin", folder + "/PROG.LST", "--force"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string written = readFile(folder + "/PROG.BIN");
    EXPECT_EQ(written.size(), GetParam().binary.size());
    EXPECT_TRUE(written == GetParam().binary);
}

TEST_P(Conversion, DiagnosticsNameTheSourceLines) {
    // Run in the folder, so that the names are given as a user would type
    // them and come back unchanged.
    std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    auto run = runTool({"diag", "PROG.LST", "PROG.ASM"});
    std::filesystem::current_path(previous);
    EXPECT_EQ(run.out, GetParam().diagnostics);
    EXPECT_EQ(run.status, GetParam().diagStatus) << run.err;
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(HandWrittenListings, Conversion, ::testing::ValuesIn(Cases),
                         [](const auto& row) { return std::string(row.param.name); });

// srec_cat, an independent reader, takes each file without a warning and
// finds the listing's bytes in it. It will not read a file without data, so
// the case without bytes is left to the exact comparison above.
TEST(IndependentReader, SrecCatReadsTheListingsBytes) {
    REQUIRE_SREC_CAT();
    for (const Case& row : Cases) {
        auto listed = lsttest::listedBytes(row.listing);
        if (listed.bytes.empty()) continue;
        SCOPED_TRACE(row.name);
        std::string folder = scratchFolder();
        writeFile(folder + "/PROG.LST", crlf(row.listing));
        ASSERT_EQ(runTool({"ihex", folder + "/PROG.LST", "--force"}).status, 0);
        auto bytes = lsttest::readWithSrecCat(folder + "/PROG.IHX");
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(*bytes, listed.bytes);
    }
}

// The third case above, with the options of bin.
TEST(BinaryOptions, FillAndFirstAddress) {
    std::string folder = scratchFolder();
    writeFile(folder + "/PROG.LST", crlf(Cases[2].listing));
    std::string listing = folder + "/PROG.LST";
    const std::string body = std::string("ABCDEFGHIJKLMNOPQR") + std::string(2, '\0') + "\xCD\xAB\x34\x12" +
                             std::string(8, '\0') + "\x76";
    struct {
        std::vector<std::string> options;
        std::string expected;
    } const rows[] = {
        {{"--fill", "0", "--from", "0FFEH"}, std::string(2, '\0') + body},
        {{"--fill=0.", "--from=4096."}, body},
        {{"--fill", "00H", "--from", "10000Q"}, body},
    };
    for (const auto& row : rows) {
        std::vector<std::string> args = {"bin", listing, "-o", folder + "/out.bin"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        auto run = runTool(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(readFile(folder + "/out.bin") == row.expected) << row.options[0];
    }
}

TEST(OutputNames, DefaultReplacesTheListingsExtensionAndDashOChoosesAnother) {
    std::string folder = scratchFolder();
    std::filesystem::create_directories(folder + "/v1.2");
    for (const char* name : {"/v1.2/prog.lst", "/v1.2/noext"}) writeFile(folder + name, crlf(Cases[1].listing));
    EXPECT_EQ(runTool({"ihex", folder + "/v1.2/prog.lst"}).status, 0);
    EXPECT_EQ(runTool({"bin", folder + "/v1.2/noext"}).status, 0);
    EXPECT_EQ(runTool({"ihex", folder + "/v1.2/noext", "--output", folder + "/other.hex"}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(folder + "/v1.2/prog.IHX"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/v1.2/noext.BIN"));
    EXPECT_EQ(readFile(folder + "/other.hex"), crlf(Cases[1].intelHex));
}

TEST(LineEnds, ListingWithLineFeedsOnlyReadsTheSame) {
    std::string folder = scratchFolder();
    writeFile(folder + "/PROG.LST", Cases[2].listing);
    auto run = runTool({"ihex", folder + "/PROG.LST"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(folder + "/PROG.IHX"), crlf(Cases[2].intelHex));
}

// diag run on the listing the assembler makes of source, with the
// source's folder left out of its lines.
struct Diagnosed {
    int status = 0;
    std::string out;
};

Diagnosed diagnose(const std::string& source) {
    auto assembly = as85test::assemble(source);
    EXPECT_TRUE(assembly.listingExists);
    std::string folder = scratchFolder();
    writeFile(folder + "/PROG.ASM", source);
    writeFile(folder + "/PROG.LST", assembly.listing);
    auto run = runTool({"diag", folder + "/PROG.LST", folder + "/PROG.ASM"});
    std::string out = run.out;
    const std::string prefix = folder + "/";
    for (std::size_t at = out.find(prefix); at != std::string::npos; at = out.find(prefix)) out.erase(at, prefix.size());
    return {run.status, out};
}

// The assembler reads a line up to a line feed or a Ctrl-Z, and at most 1024
// characters of it; an editor counts line feeds only. A real listing of such
// a source must still point at the editor's lines.
TEST(DiagnosticLines, CountedAsAnEditorCountsThem) {
    std::string source = std::string("\tNOP\x1A\tMOV M,M\n") +            // 1: two lines for the assembler
                         ";" + std::string(1029, 'x') + "\n" +              // 2: a comment, then XXXXXX as data
                         "\tMOV M,M\r\n" +                                 // 3
                         "\t.BYTE 1,2,3,4,5,6,Q\n" +                       // 4: letter on a continuation
                         "\t.END\n";
    Diagnosed run = diagnose(source);
    EXPECT_EQ(run.out, "PROG.ASM:1: error H: MOV with M as both operands (the code of HLT)\n"
                       "PROG.ASM:2: error U: undefined symbol XXXXXX\n"
                       "PROG.ASM:3: error H: MOV with M as both operands (the code of HLT)\n"
                       "PROG.ASM:4: error U: undefined symbol Q\n");
    EXPECT_EQ(run.status, 1);
}

// Intel's one-letter register pairs on two lines: each line says how the
// pair is written here, and one note after them points to the converter.
TEST(DiagnosticLines, IntelStyleSlipsAreExplainedWithOneNote) {
    Diagnosed run = diagnose("START:  LXI H,1234H\n"
                             "        PUSH PSW\n"
                             "        MOV M,M\n"
                             "        .END\n");
    EXPECT_EQ(run.out, "PROG.ASM:1: error D: LXI H: the register pair is written HL\n"
                       "PROG.ASM:2: error D: PUSH PSW: the register pair is written AF\n"
                       "PROG.ASM:3: error H: MOV with M as both operands (the code of HLT)\n"
                       "PROG.ASM:1: note: this source looks written for an Intel-style assembler (LXI H, PUSH PSW); "
                       "as85conv rewrites such a source into this dialect\n");
    EXPECT_EQ(run.status, 1);
}

}  // namespace
