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

TEST(IntelHex, DataAtTheirAddressesAndTheStartRecord) {
    // 0200H: 76 (HLT), 3E 42 (MVI A,42H), 76 (HLT); the type 05 record
    // starts the program at 0201H, past the first HLT.
    // Checksums: 04+02+00+00+76+3E+42+76 = 172H -> 8EH; 04+00+00+05+00+00+02+01 = 0CH -> F4H.
    const char* hex =
        ":04020000763E42768E\r\n"
        ":0400000500000201F4\r\n"
        ":00000001FF\r\n";
    auto run = runSim({"-q", "--expect", "A=42", "--expect", "PC=0204", fileWith(hex, "P.IHX")});
    EXPECT_EQ(run.status, 0) << run.err;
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
        {"L.LST", WithError, {}, "L.LST:5: the listing counts 1 line(s) with an error letter"},
        {"L.LST", relocatable, {}, "L.LST:4: bytes at relocatable address 0000 ('\"' in column 7)"},
        {"P.HEX", "3E0176\r\n", {}, "P.HEX:1: not an as85 listing"},
        {"P.IHX", ":0100000076FF\r\n:00000001FF\r\n", {}, "P.IHX:1: wrong checksum"},
        {"P.IHX", ":020000007689\r\n:00000001FF\r\n", {}, "P.IHX:1: the record's length does not match"},
        {"P.IHX", ":01000000GG89\r\n:00000001FF\r\n", {}, "P.IHX:1: not Intel HEX: a record holds hex digits only"},
        {"P.IHX", ":010000007689\r\n3E\r\n", {}, "P.IHX:2: not Intel HEX: a record starts with ':'"},
        {"P.IHX", ":02FFFF00767614\r\n:00000001FF\r\n", {}, "P.IHX:1: data above FFFFH"},
        {"P.IHX", ":010000007689\r\n", {}, "P.IHX: no end-of-file record"},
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
