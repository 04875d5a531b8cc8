// CP/M mode: the BDOS served through the stubs at 0000H and 0005H, and the
// two public CPU diagnostics run through the program with their success
// text and the 8080's exact totals. The diagnostics stay in the shared
// folder beside the project; without it those tests skip.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixture.h"

using namespace std::string_literals;
using simtest::fileWith;
using simtest::lines;
using simtest::runSim;

namespace {

TEST(Cpm, BdosPrintsCharactersAndStringsAndAJumpToZeroEnds) {
    // 0100 0E 02     MVI C,2
    // 0102 1E 41     MVI E,'A'
    // 0104 CD 05 00  CALL 5
    // 0107 0E 09     MVI C,9
    // 0109 11 13 01  LXI DE,0113H
    // 010C CD 05 00  CALL 5
    // 010F 2A 06 00  LHLD 6        ; the top of memory CP/M leaves there
    // 0112 C7        RST 0         ; back to CP/M
    // 0113 "BC$"
    const std::string program = "\x0E\x02\x1E\x41\xCD\x05\x00\x0E\x09\x11\x13\x01\xCD\x05\x00\x2A\x06\x00\xC7"
                                "BC$"s;
    auto run = runSim({"--cpm", "--expect", "HL=0C901", fileWith(program, "P.COM")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines(run.out).at(0), "ABC");
    EXPECT_EQ(lines(run.out).at(1), "Ended: the program returned to CP/M (jump to 0000H).");
}

TEST(Cpm, TheHostPortsAreTheStubsOnly) {
    // OUT 0 from the program itself is an ordinary port: reported, no end.
    // 0100 D3 00 OUT 0; 0102 76 HLT
    auto run = runSim({"--cpm", fileWith("\xD3\x00\x76"s, "P.COM")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines(run.out).at(0), "        10  OUT 00: 00");
    EXPECT_EQ(lines(run.out).at(1), "Halted: HLT with interrupts disabled.");
}

TEST(Cpm, OutLinesAndBdosTextKeepTheirOrderOnOneStream) {
    // Three rounds of an OUT and a BDOS string; 8080 states: LXI 10, then a
    // round of MOV 5, OUT 10, MVI 7, LXI 10, CALL 17, the stub's OUT 10 and
    // RET 10, DCX 5, MOV 5, ORA 4, JNZ 10 = 93, so the OUTs end at 25,
    // 118 and 211.
    // 0100 21 03 00  LXI H,3
    // 0103 7D        MOV A,L
    // 0104 D3 10     OUT 10H
    // 0106 0E 09     MVI C,9
    // 0108 11 15 01  LXI DE,0115H
    // 010B CD 05 00  CALL 5
    // 010E 2B        DCX H
    // 010F 7C        MOV A,H
    // 0110 B5        ORA L
    // 0111 C2 03 01  JNZ 0103H
    // 0114 C7        RST 0
    // 0115 "*" 0AH "$"
    const std::string program = "\x21\x03\x00\x7D\xD3\x10\x0E\x09\x11\x15\x01\xCD\x05\x00\x2B\x7C\xB5\xC2\x03\x01\xC7"
                                "*\n$"s;
    auto run = runSim({"--cpu", "8080", "--cpm", fileWith(program, "P.COM")});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> expected = {
        "        25  OUT 10: 03", "*", "       118  OUT 10: 02", "*", "       211  OUT 10: 01", "*",
        "Ended: the program returned to CP/M (jump to 0000H).",
    };
    const std::vector<std::string> shown = lines(run.out);
    ASSERT_GE(shown.size(), expected.size()) << run.out;
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 7), expected);
}

struct Diagnostic {
    const char* file;
    const char* success;
    const char* stats;
};

// Counted from 0100H up to and including the OUT 0 of the stub at 0000H.
const Diagnostic Diagnostics[] = {
    {"TST8080.COM", "CPU IS OPERATIONAL", "instructions 651, T-states 4924"},
    {"8080PRE.COM", "8080 Preliminary tests complete", "instructions 1061, T-states 7817"},
};

TEST(Cpm, PublicDiagnosticsPassWithTheExact8080Totals) {
    for (const Diagnostic& d : Diagnostics) {
        std::string path = std::string(CPU_TESTS_FOLDER) + "/" + d.file;
        if (!std::filesystem::exists(path)) GTEST_SKIP() << CPU_TESTS_FOLDER << " is not there";
        auto run = runSim({"--cpu", "8080", "--cpm", "--stats", path});
        EXPECT_EQ(run.status, 0) << d.file << ": " << run.err;
        EXPECT_NE(run.out.find(d.success), std::string::npos) << d.file << ":\n" << run.out;
        EXPECT_EQ(run.err, std::string(d.stats) + "\n") << d.file;
    }
}

}  // namespace
