// The 8155: the timer's four modes as the data sheet draws TIMER OUT, its
// commands, the ports with the command and status registers, the strobed
// handshakes of ALT 3 and ALT 4, and RESET. Levels are written one letter
// per TIMER IN edge (H or L after that edge), worked out from the rules:
// a square wave is high for the first half of the count (the longer half
// when it is odd) and low for the second; a pulse is low for the last
// clock; TIMER OUT is high at terminal count.
#include <gtest/gtest.h>

#include <string>

#include "devices/i8155.h"

namespace {

using devices::I8155;

constexpr unsigned Command = 0, PortA = 1, PortB = 2, PortC = 3, CountLow = 4, CountHigh = 5;
constexpr devices::Byte TimerStart = 0xC0, TimerStop = 0x40, TimerStopAfterTc = 0x80;

void program(I8155& chip, unsigned length, unsigned mode, std::uint64_t now = 0) {
    chip.write(CountLow, static_cast<devices::Byte>(length), now);
    chip.write(CountHigh, static_cast<devices::Byte>(length >> 8 | mode << 6), now);
}

// TIMER OUT after each of the next `edges` edges, one at a time.
std::string waveform(I8155& chip, std::uint64_t from, int edges) {
    std::string levels;
    for (int edge = 1; edge <= edges; ++edge) {
        chip.advanceTo(from + static_cast<std::uint64_t>(edge));
        levels += chip.timerOut.level() ? 'H' : 'L';
    }
    return levels;
}

struct TimerCase {
    const char* name;
    unsigned mode;
    unsigned length;
    const char* levels;
};

constexpr TimerCase TimerModes[] = {
    {"single square wave, 5: high 3 clocks, low 2, then stopped high", 0, 5, "HHLLHHHH"},
    {"single square wave, 4: high 2 clocks, low 2", 0, 4, "HLLHHHHH"},
    {"continuous square wave, 5: high 3, low 2, again", 1, 5, "HHLLHHHLLH"},
    {"continuous square wave, 2: high 1, low 1", 1, 2, "LHLHLH"},
    {"single pulse, 4: low for the last clock, then stopped high", 2, 4, "HHLHHHH"},
    {"continuous pulses, 3: low for every third clock", 3, 3, "HLHHLHHLH"},
    {"a count length below 2 counts as 2", 1, 1, "LHLH"},
};

TEST(I8155Timer, ModesDriveTimerOutAsTheDataSheetDraws) {
    for (const TimerCase& c : TimerModes) {
        I8155 chip;
        program(chip, c.length, c.mode);
        chip.write(Command, TimerStart, 0);
        EXPECT_TRUE(chip.timerOut.level()) << c.name;
        EXPECT_EQ(waveform(chip, 0, static_cast<int>(std::string(c.levels).size())), c.levels) << c.name;
    }
}

TEST(I8155Timer, OneLongCatchUpEndsWhereSingleEdgesDo) {
    // The fast path (whole stretches and whole periods in one step) against
    // the edge-by-edge rule, at every stopping point of a few hundred edges.
    for (const TimerCase& c : TimerModes) {
        for (std::uint64_t end : {1u, 2u, 3u, 7u, 10u, 99u, 100u, 101u, 333u}) {
            I8155 stepped, jumped;
            for (I8155* chip : {&stepped, &jumped}) {
                program(*chip, c.length * 7, c.mode);
                chip->write(Command, TimerStart, 0);
            }
            waveform(stepped, 0, static_cast<int>(end));
            jumped.advanceTo(end);
            EXPECT_EQ(jumped.timerCount(), stepped.timerCount()) << c.name << " at " << end;
            EXPECT_EQ(jumped.timerOut.level(), stepped.timerOut.level()) << c.name << " at " << end;
            EXPECT_EQ(jumped.read(Command, end), stepped.read(Command, end)) << c.name << " at " << end;
        }
    }
}

TEST(I8155Timer, OneCatchUpDrivesAWiredTimerOutThroughEveryPeriod) {
    I8155 chip;
    int rises = 0;
    chip.timerOut.connect([](void* count, bool level) { *static_cast<int*>(count) += level ? 1 : 0; }, &rises);
    program(chip, 10, 1);
    chip.write(Command, TimerStart, 0);
    chip.advanceTo(1000);
    EXPECT_EQ(rises, 100) << "terminal count at edges 10, 20, ... 1000";
}

TEST(I8155Timer, CommandsStopAndRestartAsTheDataSheetSays) {
    struct Case {
        const char* name;
        devices::Byte secondCommand;  // given after 2 edges of a continuous square wave of 4
        unsigned newLength;           // written before it, mode continuous pulses
        const char* levels;           // from edge 3 on
        bool runningAtEnd;
    };
    constexpr Case cases[] = {
        // 4: high until edge 2, low until TC at edge 4, then the second command's effect.
        {"NOP changes nothing", 0x00, 3, "LHHLLH", true},
        {"STOP holds TIMER OUT and the count at once", TimerStop, 3, "LLLLLL", false},
        {"STOP AFTER TC stops at terminal count", TimerStopAfterTc, 3, "LHHHHH", false},
        {"START while running takes the new length and mode at TC", TimerStart, 3, "LHHLHH", true},
    };
    for (const Case& c : cases) {
        I8155 chip;
        program(chip, 4, 1);
        chip.write(Command, TimerStart, 0);
        chip.advanceTo(2);
        program(chip, c.newLength, 3, 2);
        chip.write(Command, c.secondCommand, 2);
        EXPECT_EQ(waveform(chip, 2, 6), c.levels) << c.name;
        EXPECT_EQ(chip.nextEvent() != devices::NoEvent, c.runningAtEnd) << c.name;
    }
}

TEST(I8155Timer, StatusLatchesTerminalCountUntilRead) {
    I8155 chip;
    program(chip, 3, 0);
    chip.write(Command, TimerStart, 0);
    EXPECT_EQ(chip.read(Command, 2) & 0x40, 0);
    EXPECT_EQ(chip.read(Command, 3) & 0x40, 0x40);
    EXPECT_EQ(chip.read(Command, 4) & 0x40, 0) << "reading the status cleared it";
}

TEST(I8155Timer, CountRegistersReadTheCountLeftAndTheMode) {
    I8155 chip;
    program(chip, 0x1234, 2);
    chip.write(Command, TimerStart, 0);
    EXPECT_EQ(chip.read(CountLow, 0x35), 0xFF);  // 1234H - 35H = 11FFH
    EXPECT_EQ(chip.read(CountHigh, 0x35), 0x80 | 0x11);
}

TEST(I8155Timer, TimerInAtHalfTheProcessorClockSchedulesItsEdges) {
    I8155 chip(devices::ClockInput(2, 1));
    program(chip, 5, 1);
    chip.write(Command, TimerStart, 0);
    EXPECT_EQ(chip.nextEvent(), 6u) << "low after the third edge, at T-state 6";
    chip.advanceTo(5);
    EXPECT_TRUE(chip.timerOut.level());
    chip.advanceTo(6);
    EXPECT_FALSE(chip.timerOut.level());
    EXPECT_EQ(chip.nextEvent(), 10u);
    EXPECT_EQ(I8155().nextEvent(), devices::NoEvent) << "a stopped timer schedules nothing";
}

TEST(I8155Ports, CommandRegisterSetsEachPortsDirection) {
    struct Case {
        const char* name;
        devices::Byte command;
        unsigned reg;
        devices::Byte expected;  // pins 5AH on A, B and C; latches A5H
    };
    constexpr Case cases[] = {
        {"A input reads the pins", 0x00, PortA, 0x5A},
        {"A output reads its latch", 0x01, PortA, 0xA5},
        {"B input reads the pins", 0x01, PortB, 0x5A},
        {"B output reads its latch", 0x02, PortB, 0xA5},
        {"C in ALT 1 is six input pins", 0x00, PortC, 0xC0 | 0x1A},
        {"C in ALT 2 is six output bits", 0x0C, PortC, 0xC0 | 0x25},
        {"C in ALT 3: PC3-5 output, PC2 STB idle high, no request", 0x04, PortC, 0xC0 | 0x20 | 0x04},
        {"C in ALT 4: both STB idle high, no request", 0x08, PortC, 0xC0 | 0x20 | 0x04},
        {"status shows INTE A and INTE B", 0x30, Command, 0x24},
    };
    for (const Case& c : cases) {
        I8155 chip;
        chip.write(Command, 0x0F, 0);  // every latch writable as an output first
        for (unsigned reg : {PortA, PortB, PortC}) chip.write(reg, 0xA5, 0);
        for (auto port : {I8155::PortA, I8155::PortB, I8155::PortC}) chip.setPins(port, 0x5A);
        chip.write(Command, c.command, 0);
        EXPECT_EQ(chip.read(c.reg, 0), c.expected) << c.name;
    }
}

TEST(I8155Ports, OutputsShowWhatThePinsAreDrivenWith) {
    I8155 chip;
    chip.write(PortA, 0x12, 0);
    chip.write(PortB, 0x34, 0);
    chip.write(PortC, 0x3F, 0);
    EXPECT_EQ(chip.outputs(I8155::PortA), 0xFF) << "an input drives nothing";
    chip.write(Command, 0x0F, 0);
    EXPECT_EQ(chip.outputs(I8155::PortA), 0x12);
    EXPECT_EQ(chip.outputs(I8155::PortB), 0x34);
    EXPECT_EQ(chip.outputs(I8155::PortC), 0xFF);
}

TEST(I8155Ports, StrobedInputLatchesAndInterruptsUntilRead) {
    I8155 chip;
    chip.write(Command, 0x10 | 0x04, 0);  // IEA, ALT 3, A input
    chip.setPins(I8155::PortA, 0x5A);
    chip.strobe(I8155::PortA, 0);
    chip.setPins(I8155::PortA, 0x00);
    EXPECT_TRUE(chip.intrA.level());
    EXPECT_EQ(chip.read(Command, 0) & 0x07, 0x07) << "INTR A, A BF, INTE A";
    EXPECT_EQ(chip.read(PortC, 0) & 0x07, 0x07) << "PC0 INTR, PC1 BF, PC2 STB high";
    EXPECT_EQ(chip.read(PortA, 0), 0x5A) << "the byte latched by the strobe";
    EXPECT_FALSE(chip.intrA.level());
    EXPECT_EQ(chip.read(Command, 0) & 0x07, 0x04);
}

TEST(I8155Ports, StrobedOutputIsFullUntilThePeripheralTakesIt) {
    I8155 chip;
    chip.write(Command, 0x20 | 0x08 | 0x02, 0);  // IEB, ALT 4, B output
    chip.write(PortB, 0x77, 0);
    EXPECT_EQ(chip.read(Command, 0) & 0x38, 0x30) << "B BF and INTE B, no request";
    chip.strobe(I8155::PortB, 0);
    EXPECT_TRUE(chip.intrB.level()) << "ready for the next byte";
    EXPECT_EQ(chip.read(PortC, 0) & 0x38, 0x28) << "PC3 INTR, PC4 BF empty, PC5 STB high";
    chip.write(PortB, 0x78, 0);
    EXPECT_FALSE(chip.intrB.level()) << "the write ends the request";

    chip.write(Command, 0x08 | 0x02, 0);  // the same without IEB
    chip.strobe(I8155::PortB, 0);
    EXPECT_FALSE(chip.intrB.level()) << "a disabled interrupt stays low";
}

TEST(I8155, ResetMakesPortsInputsAndStopsTheTimerButKeepsRam) {
    I8155 chip;
    chip.writeMemory(0xFF, 0x42);
    chip.write(Command, 0x0F, 0);
    program(chip, 4, 1);
    chip.write(Command, 0xC3, 0);
    chip.advanceTo(3);
    ASSERT_FALSE(chip.timerOut.level());
    chip.setPins(I8155::PortA, 0x99);
    chip.reset(3);
    EXPECT_TRUE(chip.timerOut.level());
    EXPECT_EQ(chip.nextEvent(), devices::NoEvent);
    EXPECT_EQ(chip.read(PortA, 3), 0x99);
    EXPECT_EQ(chip.readMemory(0xFF), 0x42);
}

}  // namespace
