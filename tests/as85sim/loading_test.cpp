// What as85sim loads and from where it starts: listings (with the labels of
// their symbol table), Intel HEX, binary images; and what it refuses,
// saying where and why.
#include <gtest/gtest.h>

#include "fixture.h"
#include "support/assemble.h"

using simtest::fileWith;
using simtest::lines;
using simtest::listingOf;
using simtest::runSim;

namespace {

TEST(Start, FromTheEndStatementElseTheLowestAddress) {
    // Data first, code after: .END names where to begin.
    const char* named = "        . = 3000H\nDATA:   .BYTE 76H\nGO:     MVI A,1\n        HLT\n        .END GO\n";
    auto run = runSim({"-q", "--expect", "A=1", "--expect", "PC=3004", listingOf(named)});
    EXPECT_EQ(run.status, 0) << run.err;
    // Without it, the first byte: 76H is HLT.
    const char* unnamed = "        . = 3000H\nDATA:   .BYTE 76H\nGO:     MVI A,1\n        HLT\n        .END\n";
    run = runSim({"-q", "--expect", "A=0", "--expect", "PC=3001", listingOf(unnamed)});
    EXPECT_EQ(run.status, 0) << run.err;
    // --start wins, by label or number.
    for (const char* start : {"GO", "3001"}) {
        run = runSim({"-q", "--start", start, "--expect", "A=1", listingOf(unnamed)});
        EXPECT_EQ(run.status, 0) << start << ": " << run.err;
    }
}

// The operand of .END read as the assembler reads an expression, not as a
// plain name found by searching the listing's text. GO is 3001H, past a
// HLT at 3000H; a start at the lowest address would halt at once with A=0.
TEST(Start, EndStartPlusZeroAndParenthesesFellBackToTheLowestAddress) {
    const char* const ends[] = {
        "        .END GO+0\n",
        "        .END (GO)\n",
        "        .end go\n",
        "HERE:   .END GO-1+1\n",
        "        .END 3001H\n",
        "        .END 12289.\n",
        "        .END 6002H/2\n",
        "        .END H(GO)*100H+L(GO)\n",
        "        .END 'A'*0+GO ; the start\n",
    };
    for (const char* end : ends) {
        const std::string source = std::string("        . = 3000H\nDATA:   .BYTE 76H\nGO:     MVI A,1\n        HLT\n") + end;
        auto run = runSim({"-q", "--expect", "A=1", "--expect", "PC=3004", listingOf(source)});
        EXPECT_EQ(run.status, 0) << end << run.err << run.out;
    }
}

TEST(Start, AStringHoldingDotEndBeforeTheRealOneWasTakenForIt) {
    const char* source =
        "        . = 3000H\n"
        "DATA:   .BYTE 76H\n"
        "GO:     MVI A,1\n"
        "        HLT\n"
        "MSG:    .ASCII /THE .END IS NEAR/\n"
        "        .END GO\n";
    auto run = runSim({"-q", "--expect", "A=1", "--expect", "PC=3004", listingOf(source)});
    EXPECT_EQ(run.status, 0) << run.err << run.out;
}

TEST(Start, AnOperandTheListingCannotGiveIsRefusedUnlessStartIsGiven) {
    const struct {
        const char* source;
        const char* why;
    } cases[] = {
        {"GO:     HLT\n        .END .\n", "the location counter '.' is not in the listing"},
        {"        .REL\nGO:\n        .ABS\n        HLT\n        .END GO\n", "GO is not an absolute address"},
    };
    for (const auto& c : cases) {
        const std::string listing = listingOf(c.source);
        auto run = runSim({"-q", listing});
        EXPECT_EQ(run.status, 2) << c.source;
        EXPECT_NE(run.err.find("the start address after .END cannot be read: " + std::string(c.why)),
                  std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--start"), std::string::npos) << run.err;
    }
    auto run = runSim({"-q", "--start", "0", "--expect", "PC=0001", listingOf(cases[0].source)});
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST(IntelHex, DataAtTheirAddressesAndTheStartFromEitherRecord) {
    // 0200H: 76 (HLT), 3E 42 (MVI A,42H), 76 (HLT); each file starts the
    // program at 0201H, past the first HLT: by a start address record of
    // type 05 or 03, or by the address field of the end record, where the
    // original 8-bit format puts it. Checksums: 04+02+00+00+76+3E+42+76 =
    // 172H -> 8EH; 04+00+00+05+00+00+02+01 = 0CH -> F4H; with 03, 0AH -> F6H;
    // 00+02+01+01 = 04H -> FCH.
    const char* const starts[] = {
        ":0400000500000201F4\r\n:00000001FF\r\n",
        ":0400000300000201F6\r\n:00000001FF\r\n",
        ":00020101FC\r\n",
    };
    for (const char* start : starts) {
        const std::string hex = std::string(":04020000763E42768E\r\n") + start;
        auto run = runSim({"-q", "--expect", "A=42", "--expect", "PC=0204", fileWith(hex, "P.IHX")});
        EXPECT_EQ(run.status, 0) << start << run.err;
    }
}

TEST(Binary, LoadedAtTheAddressGiven) {
    // 3E 07 MVI A,7; 76 HLT, at 8000H.
    auto run = runSim({"-q", "--load", "8000H", "--expect", "A=7", "--expect", "PC=8003",
                       fileWith(std::string("\x3E\x07\x76", 3), "P.BIN")});
    EXPECT_EQ(run.status, 0) << run.err;
}

struct Refusal {
    const char* name;
    std::string content;
    std::vector<std::string> options;
    const char* message;  // part of standard error, after "as85sim: " and the folder
};

const std::string WithError =
    "\r\nU 0000 00               .BYTE Z\r\n                        .END\r\n\r\n     1 errors.\r\n\r\n";

TEST(Refusals, SayWhereAndWhyAndRunNothing) {
    const std::string relocatable =
        " 0000\" MAIN\r\n\r\n                        .REL\r\n  0000\"3E 10    MAIN:   MVI A,10\r\n"
        "                        .END\r\n\r\n No errors.\r\n\r\n";
    // :01 0000 00 76 sums to 77H with its checksum 89H.
    const Refusal refusals[] = {
        {"L.LST", WithError, {}, "L.LST:5: the listing counts 1 line(s) with an error letter: correct the source and "
                                 "assemble it again, or pass --force"},
        {"L.LST", relocatable, {}, "L.LST:4: bytes at relocatable address 0000 ('\"' in column 7)"},
        {"P.HEX", "3E0176\r\n", {}, "P.HEX:1: not an as85 listing"},
        {"P.IHX", ":0100000076FF\r\n:00000001FF\r\n", {}, "P.IHX:1: wrong checksum"},
        {"P.IHX", ":020000007689\r\n:00000001FF\r\n", {}, "P.IHX:1: the record's length does not match"},
        {"P.IHX", ":01000000GG89\r\n:00000001FF\r\n", {}, "P.IHX:1: not Intel HEX: a record holds hex digits only"},
        {"P.IHX", ":010000007689\r\n3E\r\n", {}, "P.IHX:2: not Intel HEX: a record starts with ':'"},
        {"P.IHX", ":02FFFF00767614\r\n:00000001FF\r\n", {}, "P.IHX:1: data above FFFFH"},
        {"P.IHX", ":010000007689\r\n", {}, "P.IHX: no end-of-file record"},
        // As two bytes at one address of a listing are refused.
        {"P.IHX", ":020000003E01BF\r\n:010001007688\r\n:00000001FF\r\n", {},
         "P.IHX:2: a second byte for 0001H: records overlap"},
        {"P.BIN", "\x76\x76", {"--load", "0FFFFH"}, "P.BIN: 2 bytes loaded at FFFFH run past FFFFH"},
    };
    for (const Refusal& r : refusals) {
        std::vector<std::string> args = r.options;
        args.push_back(fileWith(r.content, r.name));
        auto run = runSim(args);
        EXPECT_EQ(run.status, 2) << r.message;
        EXPECT_NE(run.err.find(r.message), std::string::npos) << r.message << "\n" << run.err;
        EXPECT_EQ(run.err.rfind("as85sim: ", 0), 0u) << run.err;
        EXPECT_EQ(run.out, "") << r.message;
    }
}

TEST(Refusals, ForceRunsAListingThatCountsErrors) {
    // Its one byte is 00 (NOP), and NOPs run on to the limit: it was loaded.
    auto run = runSim({"--force", "--max-cycles", "40", "-q", "--expect", "instructions=10",
                       fileWith(WithError, "L.LST")});
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(lines(run.err).size(), 1u) << run.err;
}

TEST(Refusals, AFileThatCannotBeReadOrIsAFolder) {
    std::string folder = as85test::scratchFolder();
    auto run = runSim({folder + "/NONE.LST"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "as85sim: cannot open " + folder + "/NONE.LST: No such file or directory\n");
    run = runSim({folder});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "as85sim: " + folder + " is a folder, not a file\n");
}

}  // namespace
