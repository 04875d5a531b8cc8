// Running a program: the trace line by line as worked out from the 8080's
// timings, the end summary, input ports fed from --in, output and SOD
// reported with their T-state, interrupts raised at a T-state, and the
// limit that stops a runaway.
#include <gtest/gtest.h>

#include "fixture.h"
#include "support/assemble.h"

using simtest::lines;
using simtest::listingOf;
using simtest::runSim;

namespace {

// 8080 states: MVI 7, INR 5, OUT 10, JZ 10 (taken or not), HLT 7.
const char* const Small =
    "        .ABS\n"
    "        . = 0100H\n"
    "START:  MVI A,0FFH\n"
    "        INR A\n"
    "        OUT 21H\n"
    "        JZ DONE\n"
    "        NOP\n"
    "DONE:   HLT\n"
    "PORTS   = 0103H                 ; assigned, so not a label of its address\n"
    "        .END START\n";

TEST(Trace, OneLinePerInstructionWithStatesRegistersFlagsAndLabels) {
    auto run = runSim({"--cpu", "8080", "--trace", listingOf(Small)});
    EXPECT_EQ(run.status, 0) << run.err;
    // After INR A from FF: Z (00), AC (carry out of bit 3), P (no bits set:
    // even); the 8080's K and V bits are fixed and shown as '-'.
    const std::vector<std::string> expected = {
        "         7  0100  3E FF     A=FF BC=0000 DE=0000 HL=0000 SP=0000 --------  START: MVI A,0FFH",
        "        12  0102  3C        A=00 BC=0000 DE=0000 HL=0000 SP=0000 -Z-A-P--  INR A",
        "        22  0103  D3 21     A=00 BC=0000 DE=0000 HL=0000 SP=0000 -Z-A-P--  OUT 21H",
        "        22  OUT 21: 00",
        "        32  0105  CA 09 01  A=00 BC=0000 DE=0000 HL=0000 SP=0000 -Z-A-P--  JZ DONE",
        "        39  0109  76        A=00 BC=0000 DE=0000 HL=0000 SP=0000 -Z-A-P--  DONE: HLT",
        "Halted: HLT with interrupts disabled.",
        "PC=010A A=00 BC=0000 DE=0000 HL=0000 SP=0000 -Z-A-P--",
        "5 instructions, 39 T-states",
    };
    EXPECT_EQ(lines(run.out), expected);
}

TEST(Trace, GoesToTheLogFileWithTheOutLinesAndLeavesTheSummary) {
    std::string log = simtest::fileWith("", "RUN.LOG");
    auto run = runSim({"--cpu", "8080", "--trace", "--log", log, listingOf(Small)});
    EXPECT_EQ(run.status, 0) << run.err;
    auto logged = lines(as85test::readFile(log));
    ASSERT_EQ(logged.size(), 6u);
    EXPECT_EQ(logged[3], "        22  OUT 21: 00");
    EXPECT_EQ(lines(run.out).front(), "Halted: HLT with interrupts disabled.");
}

TEST(Ports, InputListsAreReadInOrderThenTheBusFloats) {
    // Three reads of port 10H and one of 11H; B, C, D and E keep them.
    const char* source =
        "        IN 10H\n        MOV B,A\n        IN 10H\n        MOV C,A\n"
        "        IN 10H\n        MOV D,A\n        IN 11H\n        MOV E,A\n        HLT\n";
    auto run = runSim({"--in", "10=5,0AH", "--in", "11=80", "-q", "--expect", "BC=050A", "--expect", "D=0FF",
                       "--expect", "E=80", listingOf(source)});
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST(Ports, SodChangesAreReportedWithTheirTState) {
    // 8085: MVI 7, SIM 4. Bit 6 enables the write of bit 7 to SOD; the
    // second SIM writes 1 again, which is no change.
    const char* source = "        MVI A,0C0H\n        SIM\n        SIM\n        MVI A,40H\n        SIM\n        HLT\n";
    auto run = runSim({"-q", listingOf(source)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines(run.out), (std::vector<std::string>{"        11  SOD 1", "        26  SOD 0"}));
}

// RST 7.5 unmasked by SIM, then EI and HLT: the processor waits in HLT until
// the line rises at T-state 1000; the handler at 003CH sets B and returns
// to the second HLT, where interrupts are off again.
const char* const Waiting =
    "        .ABS\n"
    "        . = 003CH\n"
    "        MVI B,75H\n"
    "        RET\n"
    "        . = 0100H\n"
    "START:  LXI SP,0200H\n"
    "        MVI A,08H\n"
    "        SIM\n"
    "        EI\n"
    "        HLT\n"
    "        HLT\n"
    "        .END START\n";

TEST(Interrupts, AHaltedProgramWaitsForTheLineAtItsTState) {
    auto run = runSim({"-q", "--irq", "RST7.5@1000", "--expect", "B=75", "--expect", "cycles>1000", "--expect",
                       "PC=0109", listingOf(Waiting)});
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST(Interrupts, WithoutOneTheHaltEndsTheRunAndSaysNoneIsToCome) {
    auto run = runSim({"--expect", "B=0", listingOf(Waiting)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines(run.out).front(), "Halted: HLT, and no interrupt is still to come.");
}

TEST(Interrupts, IntrExecutesTheRstOnTheBusAndDropsWhenTaken) {
    // INTR with RST 1 jumps to 0008H, where B counts and EI lets the next
    // interrupt in: a line still held after it was taken would come again
    // and again, and the run would reach its limit.
    const char* source =
        "        .ABS\n        . = 0008H\n        INR B\n        EI\n        RET\n        . = 0100H\n"
        "START:  LXI SP,0200H\n        EI\n        HLT\n        HLT\n        .END START\n";
    for (const char* cpu : {"8085", "8080"}) {
        auto run = runSim({"--cpu", cpu, "--max-cycles", "10000", "--irq", "rst1@50", "--expect", "B=1",
                           listingOf(source)});
        EXPECT_EQ(run.status, 0) << cpu << ": " << run.err;
        EXPECT_EQ(lines(run.out).front(), "Halted: HLT, and no interrupt is still to come.") << cpu;
    }
}

TEST(Limit, ARunawayStopsAtMaxCyclesWithItsOwnStatus) {
    // JMP takes 10 states: the run stops at the first count at or past 1000.
    auto run = runSim({"--max-cycles", "1000", "--expect", "cycles=1000", listingOf("LOOP:   JMP LOOP\n")});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(lines(run.out).front(), "Stopped: 1000 T-states reached (--max-cycles).");
    EXPECT_NE(run.err.find("no end after 1000 T-states: the program may loop forever"), std::string::npos) << run.err;
}

TEST(Limit, TheDefaultStopsARunaway) {
    auto run = runSim({"-q", "--stats", listingOf("LOOP:   JMP LOOP\n")});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(lines(run.err).back(), "instructions 10000000, T-states 100000000");
}

TEST(Breakpoints, StopTheRunByLabelOrAddress) {
    for (const char* where : {"DONE", "109", "0109H"}) {
        auto run = runSim({"--cpu", "8080", "--break", where, "--expect", "cycles=32", listingOf(Small)});
        EXPECT_EQ(run.status, 0) << where << ": " << run.err;
        EXPECT_EQ(lines(run.out).at(1), "Stopped at breakpoint 0109 (DONE).") << where;
    }
}

TEST(Dump, ShowsSixteenBytesALineWithTheirCharacters) {
    const char* source = "        HLT\nTEXT:   .ASCII /Hello, world!/\n        .BYTE 0,7FH,41H\n";
    auto run = runSim({"-q", "--dump", "TEXT-10", listingOf(source)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(lines(run.out), (std::vector<std::string>{
                                  "0001  48 65 6C 6C 6F 2C 20 77  6F 72 6C 64 21 00 7F 41  Hello, world!..A",
                              }));
}

}  // namespace
