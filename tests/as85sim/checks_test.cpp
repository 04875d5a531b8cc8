// --set before the run and --expect after it: what each quantity reads, the
// relations, the exit status, and the one line a failed expectation prints
// with the value found.
#include <gtest/gtest.h>

#include "fixture.h"

using simtest::lines;
using simtest::listingOf;
using simtest::runSim;

namespace {

// Adds the bytes at 2050H and 2051H into 2052H. States on the 8085: LXI 10,
// MOV r,M 7, INX 6, ADD M 7, INX 6, MOV M,r 7, MOV B,A 4, HLT 5 = 52; the
// 8080 takes 5 for INX, MOV B,A and 7 for HLT: 10+7+5+7+5+7+5+7 = 53.
const char* const Adder =
    "        .ABS\n"
    "        . = 2000H\n"
    "START:  LXI HL,2050H\n"
    "        MOV A,M\n"
    "        INX HL\n"
    "        ADD M\n"
    "        INX HL\n"
    "        MOV M,A\n"
    "        MOV B,A\n"
    "        HLT\n"
    "        . = 2050H\n"
    "NUMBERS: .BYTE 0,0\n"
    "RESULT: .BYTE 0\n"
    "        .END START\n";

struct Expectation {
    const char* expectation;
    const char* failure;  // the line after "as85sim: FILE: ", or nullptr when it holds
};

// With 2050=12,34: A = 46H; flags of 12H+34H: no carry out of bit 3 or
// bit 7, 46H has three bits set (odd parity), not zero, not negative.
const Expectation Expectations[] = {
    {"A=46", nullptr},
    {"a=46H", nullptr},
    {"A=47", "expected A=47, found A=46"},
    {"A!=46", "expected A!=46, found A=46"},
    {"B>45", nullptr},
    {"B<46", "expected B<46, found B=46"},
    {"HL=2052", nullptr},
    {"RESULT=46", nullptr},
    {"2052=70.", nullptr},  // decimal
    {"2050=12,34,46", nullptr},
    {"NUMBERS=12,35", "expected NUMBERS=12,35, found NUMBERS=12,34"},
    {"NUMBERS!=12,35", nullptr},
    // A word is two bytes, the low one first: 2050-2051 hold 12 34.
    {"NUMBERS:W=3412", nullptr},
    {"2051:w=4634H", nullptr},
    {"NUMBERS:W=1234", "expected NUMBERS:W=1234, found NUMBERS:W=3412"},
    {"NUMBERS:W>3411", nullptr},
    {"NUMBERS:W<3412", "expected NUMBERS:W<3412, found NUMBERS:W=3412"},
    {"2050:W=3412,0046", nullptr},
    {"2050:W!=3412,0046", "expected 2050:W!=3412,0046, found 2050:W=3412,0046"},
    {"Z=0", nullptr},
    {"P=1", "expected P=1, found P=0"},
    {"CY=0", nullptr},
    {"AC=0", nullptr},
    {"cycles=52", nullptr},
    {"cycles<=51", "expected cycles<=51, found cycles=52"},
    {"instructions=8", nullptr},
    {"instructions>=9", "expected instructions>=9, found instructions=8"},
};

TEST(Expect, EachHoldsOrPrintsExpectedAndFound) {
    std::string listing = listingOf(Adder);
    for (const Expectation& c : Expectations) {
        auto run = runSim({"-q", "--set", "2050=12,34", "--expect", c.expectation, listing});
        if (c.failure == nullptr) {
            EXPECT_EQ(run.status, 0) << c.expectation << ": " << run.err;
            EXPECT_EQ(run.err, "") << c.expectation;
        } else {
            EXPECT_EQ(run.status, 1) << c.expectation;
            EXPECT_EQ(run.err, "as85sim: " + listing + ": " + c.failure + "\n") << c.expectation;
        }
    }
}

TEST(Expect, EveryFailureHasItsLineAndStatsStayLast) {
    std::string listing = listingOf(Adder);
    auto run = runSim({"-q", "--stats", "--set", "2050=1,2", "--expect", "A=3", "--expect", "A=4", "--expect",
                       "cycles<50", listing});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(lines(run.err), (std::vector<std::string>{
                                  "as85sim: " + listing + ": expected A=4, found A=03",
                                  "as85sim: " + listing + ": expected cycles<50, found cycles=52",
                                  "instructions 8, T-states 52",
                              }));
}

TEST(Expect, CyclesFollowTheModel) {
    auto run = runSim({"-q", "--cpu", "8080", "--expect", "cycles=53", listingOf(Adder)});
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST(Set, RegistersPairsFlagsAndPcBeforeTheRun) {
    // Starting at MOV B,A (2008H) with A set: only MOV B,A and HLT run.
    auto run = runSim({"-q", "--set", "PC=2008", "--set", "A=9", "--set", "HL=1234", "--set", "CY=1", "--expect",
                       "B=9", "--expect", "HL=1234", "--expect", "CY=1", "--expect", "F=01", "--expect",
                       "instructions=2", listingOf(Adder)});
    EXPECT_EQ(run.status, 0) << run.err;
    // Each pair and flag by its own name: S is bit 7 of F, Z bit 6.
    run = runSim({"-q", "--set", "PC=2008", "--set", "DE=0ABCDH", "--set", "SP=1000", "--set", "S=1", "--set", "Z=1",
                  "--expect", "DE=0ABCDH", "--expect", "D=0AB", "--expect", "SP=1000", "--expect", "F=0C0",
                  "--expect", "S=1", "--expect", "Z=1", "--expect", "AC=0", listingOf(Adder)});
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST(Set, AWordGoesInLowByteFirst) {
    // 34H + 01H into 2052H.
    auto run = runSim({"-q", "--set", "NUMBERS:W=0134H", "--expect", "2050=34,01", "--expect", "RESULT=35",
                       listingOf(Adder)});
    EXPECT_EQ(run.status, 0) << run.err;
    // Two words from 2050H: CD AB 01 EF. The adder writes 0CDH + 0ABH =
    // 178H, of which 78H, over the 01 at 2052H; the EF at 2053H stays.
    run = runSim({"-q", "--set", "2050:W=0ABCDH,0EF01H", "--expect", "2050=0CD,0AB,78,0EF", listingOf(Adder)});
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST(Set, The8080KeepsItsFixedFlagBits) {
    // Bit 1 always reads 1, bits 3 and 5 always 0.
    auto run = runSim({"-q", "--cpu", "8080", "--set", "F=0", "--expect", "F=02", "--set", "PC=2009", listingOf(Adder)});
    EXPECT_EQ(run.status, 0) << run.err;
    run = runSim({"-q", "--cpu", "8080", "--set", "AF=12FF", "--expect", "AF=12D7", "--set", "PC=2009",
                  listingOf(Adder)});
    EXPECT_EQ(run.status, 0) << run.err;
}

struct RefusedOption {
    const char* option;
    const char* text;
    const char* message;
};

const RefusedOption RefusedOptions[] = {
    {"--expect", "A=100", "A takes a byte (0 to 0FFH), not '100'"},
    {"--expect", "A=FF", "A takes a byte (0 to 0FFH), not 'FF'"},
    {"--expect", "HL=10000", "HL takes a word (0 to 0FFFFH), not '10000'"},
    {"--expect", "CY=2", "CY takes 0 or 1, not '2'"},
    {"--expect", "cycles=0x10", "cycles takes a decimal count, not '0x10'"},
    {"--expect", "A=1,2", "A takes one value, not a list"},
    {"--expect", "2050<1,2", "'2050<1,2': a list of bytes is compared with = or != only"},
    {"--expect", "2050:W<1,2", "'2050:W<1,2': a list of words is compared with = or != only"},
    {"--expect", "RESULT=015EH", "RESULT takes a byte (0 to 0FFH), not '015EH'; the word at RESULT is RESULT:W"},
    {"--set", "2050=100", "2050 takes a byte (0 to 0FFH), not '100'; the word at 2050 is 2050:W"},
    {"--expect", "2050:W=10000", "2050:W takes a word (0 to 0FFFFH), not '10000'"},
    {"--expect", "HL:W=1", "'HL:W': :W follows a memory address or name"},
    {"--set", "2050:W:W=1", "'2050:W:W': :W follows a memory address or name"},
    {"--expect", "Q=1", "'Q' is not a register, pair, flag, count, address"},
    {"--expect", "PC=START+9", "PC takes a word (0 to 0FFFFH), not 'START+9'"},
    {"--expect", "A", "'A' is not QUANTITY RELATION VALUE"},
    {"--set", "cycles=5", "cycles is counted, not set"},
    {"--set", "A<5", "'A<5' is not QUANTITY=VALUE"},
};

TEST(Checks, MalformedOnesAreUsageErrors) {
    std::string listing = listingOf(Adder);
    for (const RefusedOption& r : RefusedOptions) {
        auto run = runSim({r.option, r.text, listing});
        EXPECT_EQ(run.status, 2) << r.text;
        EXPECT_NE(run.err.find(std::string("as85sim: ") + r.message), std::string::npos) << r.text << ": " << run.err;
        EXPECT_EQ(run.out, "") << r.text;
    }
}

}  // namespace
