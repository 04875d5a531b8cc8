// The 8253/8254: OUT in each of the six modes, edge by edge, as the data
// sheet's mode descriptions give it; binary and BCD; the read/load formats,
// the counter latch, the 8254's read-back and status byte; GATE's effect per
// mode. Levels are one letter per CLK edge after the count is written, H
// or L; a gate script gives GATE's level before each edge ('-' leaves it).
// Edge 1 after a write (or a trigger) loads CR into CE.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "devices/i8254.h"

namespace {

using devices::Byte;
using devices::I8254;

constexpr unsigned Control = 3;

struct ModeCase {
    const char* name;
    Byte controlWord;  // counter 0
    std::vector<Byte> count;
    const char* gate;
    const char* levels;
};

const ModeCase Modes[] = {
    {"mode 0, count 3: high N+1 edges after the write", 0x10, {3}, "", "LLLHHH"},
    {"mode 0, count 3: GATE low pauses the count", 0x10, {3}, "-LLH", "LLLLLH"},
    {"mode 0, BCD count 10: ten steps, not sixteen", 0x11, {0x10}, "", "LLLLLLLLLLHH"},
    {"mode 0, binary count 10H: sixteen steps", 0x10, {0x10}, "", "LLLLLLLLLLLLLLLLHH"},
    {"mode 1, count 3: low N edges from the trigger", 0x12, {3}, "LH", "HLLLHH"},
    {"mode 1, count 3: a second trigger starts it again", 0x12, {3}, "LH-LH", "HLLLLLLH"},
    {"mode 1: no trigger, no pulse", 0x12, {3}, "", "HHHHHH"},
    {"mode 2, count 3: low for the edge at which CE is 1", 0x14, {3}, "", "HHLHHLH"},
    {"mode 2, count 3: GATE low holds, its rise reloads", 0x14, {3}, "--LH", "HHHHHLH"},
    {"mode 2, count 3: GATE low sets a low OUT high at once", 0x14, {3}, "---LH", "HHLHHHL"},
    {"mode 3, count 5: high 3 edges, low 2", 0x16, {5}, "", "HHHLLHHHLLH"},
    {"mode 3, count 4: high 2 edges, low 2", 0x16, {4}, "", "HHLLHHLLH"},
    {"mode 3, count 4: GATE low sets OUT high and its rise restarts", 0x16, {4}, "---LH", "HHLHHHLL"},
    {"mode 4, count 3: one low edge N+1 edges after the write", 0x18, {3}, "", "HHHLHHHH"},
    {"mode 4, count 3: GATE low pauses the count", 0x18, {3}, "-LH", "HHHHLHH"},
    {"mode 5, count 3: one low edge N+1 edges after the trigger", 0x1A, {3}, "LH", "HHHHLHHH"},
    {"mode 5, count 3: a trigger during the count starts it again", 0x1A, {3}, "LH-LH", "HHHHHHHLH"},
    {"modes 6 and 7 are modes 2 and 3", 0x1C, {3}, "", "HHLHHLH"},
    {"read/load LSB then MSB: count 0003H", 0x34, {3, 0}, "", "HHLHHLH"},
    {"read/load MSB only: count 0100H is not 1", 0x24, {1}, "", "HHHHHHH"},
};

std::string run(I8254& chip, const char* gate, std::size_t edges) {
    std::string levels;
    const std::string script(gate);
    for (std::size_t edge = 0; edge < edges; ++edge) {
        if (edge < script.size() && script[edge] != '-') chip.setGate(0, script[edge] == 'H', 0);
        chip.counters[0].clock();
        levels += chip.counters[0].out.level() ? 'H' : 'L';
    }
    return levels;
}

void start(I8254& chip, const ModeCase& c) {
    chip.write(Control, c.controlWord, 0);
    for (Byte b : c.count) chip.write(0, b, 0);
}

TEST(I8254Modes, OutFollowsEachModeEdgeByEdge) {
    for (const ModeCase& c : Modes) {
        I8254 chip;
        start(chip, c);
        EXPECT_EQ(run(chip, c.gate, std::string(c.levels).size()), c.levels) << c.name;
    }
}

TEST(I8254Modes, OneLongCatchUpEndsWhereSingleEdgesDo) {
    // The fast path against the edge-by-edge rules: the same count and OUT
    // at every stopping point, for counts small and large, binary and BCD.
    for (unsigned mode = 0; mode <= 5; ++mode) {
        for (unsigned count : {2u, 3u, 0x99u, 0x1000u, 0u}) {
            for (unsigned bcd : {0u, 1u}) {
                for (std::uint64_t end : {1u, 2u, 5u, 77u, 154u, 4099u, 70000u}) {
                    I8254 stepped, jumped;
                    jumped.setClock(0, {});
                    for (I8254* chip : {&stepped, &jumped}) {
                        chip->write(Control, static_cast<Byte>(0x30 | mode << 1 | bcd), 0);
                        chip->write(0, static_cast<Byte>(count), 0);
                        chip->write(0, static_cast<Byte>(count >> 8), 0);
                        chip->setGate(0, false, 0);
                        chip->setGate(0, true, 0);  // a trigger for modes 1 and 5
                    }
                    for (std::uint64_t edge = 0; edge < end; ++edge) stepped.counters[0].clock();
                    jumped.advanceTo(end);
                    const std::string where = "mode " + std::to_string(mode) + " count " + std::to_string(count) +
                                              (bcd ? " BCD" : "") + " at " + std::to_string(end);
                    ASSERT_EQ(jumped.counters[0].count(), stepped.counters[0].count()) << where;
                    ASSERT_EQ(jumped.counters[0].out.level(), stepped.counters[0].out.level()) << where;
                }
            }
        }
    }
}

TEST(I8254Modes, NewCountInMode2TakesEffectAtTheNextPeriod) {
    I8254 chip;
    chip.write(Control, 0x14, 0);
    chip.write(0, 4, 0);
    run(chip, "", 3);  // CE 4, 3, 2
    chip.write(0, 2, 0);
    EXPECT_EQ(run(chip, "", 5), "LHLHL") << "the period of 4 ends, then periods of 2";
}

TEST(I8254Modes, FirstByteOfATwoByteCountStopsMode0AndSetsOutLow) {
    I8254 chip;
    chip.write(Control, 0x30, 0);
    chip.write(0, 2, 0);
    chip.write(0, 0, 0);
    EXPECT_EQ(run(chip, "", 3), "LLH");
    chip.write(0, 5, 0);
    EXPECT_FALSE(chip.counters[0].out.level());
    EXPECT_EQ(run(chip, "", 3), "LLL") << "stopped until the second byte";
    chip.write(0, 0, 0);
    EXPECT_EQ(run(chip, "", 6), "LLLLLH");
}

// A script: Cxx a control word, Wxx a byte to counter 0, En n CLK edges,
// Rxx a read of counter 0 that must give xx.
std::string play(I8254& chip, const std::string& script) {
    std::string reads;
    std::size_t at = 0;
    while (at < script.size()) {
        const std::size_t end = script.find(' ', at);
        const std::string step = script.substr(at, end - at);
        at = end == std::string::npos ? script.size() : end + 1;
        const auto value = static_cast<Byte>(std::stoul(step.substr(1), nullptr, 16));
        switch (step[0]) {
        case 'C': chip.write(Control, value, 0); break;
        case 'W': chip.write(0, value, 0); break;
        case 'E':
            for (int i = 0; i < value; ++i) chip.counters[0].clock();
            break;
        default: {
            char text[4];
            std::snprintf(text, sizeof text, "%02X ", chip.read(0, 0));
            reads += text;
        }
        }
    }
    return reads;
}

std::string expectedReads(const std::string& script) {
    std::string reads;
    for (std::size_t at = script.find('R'); at != std::string::npos; at = script.find('R', at + 1)) {
        reads += script.substr(at + 1, 2) + " ";
    }
    return reads;
}

TEST(I8254Reading, FormatsLatchAndStatusAsProgrammed) {
    struct Case {
        const char* name;
        I8254::Part part;
        const char* script;
    };
    constexpr Case cases[] = {
        {"LSB only", I8254::Part::I8254, "C10 W34 E1 R34 R34"},
        {"MSB only", I8254::Part::I8254, "C20 W12 E1 R12 R12"},
        {"LSB then MSB, read as it runs", I8254::Part::I8254, "C30 W34 W12 E3 R32 R12"},
        {"a latch holds while the count goes on", I8254::Part::I8254, "C30 W34 W12 E1 C00 E5 R34 R12 R2F R12"},
        {"a second latch before reading is ignored", I8254::Part::I8254, "C30 W34 W12 E1 C00 E1 C00 E4 R34 R12 R2F R12"},
        {"BCD counts down in decimal: 1000 to 0999", I8254::Part::I8254, "C31 W00 W10 E2 C00 R99 R09"},
        {"read-back status before a count: OUT high, null count", I8254::Part::I8254, "C36 CE2 RF6"},
        {"read-back status once loaded: no null count", I8254::Part::I8254, "C36 W04 W00 E1 CE2 RB6"},
        {"read-back of status and count: the status first", I8254::Part::I8254, "C34 W04 W00 E2 CC2 RB4 R03 R00"},
        {"the 8253 knows no read-back", I8254::Part::I8253, "C34 W04 W00 E2 CC2 R03 R00"},
    };
    for (const Case& c : cases) {
        I8254 chip(c.part);
        EXPECT_EQ(play(chip, c.script), expectedReads(c.script)) << c.name;
    }
}

TEST(I8254Clock, CountersFedFromTheMachinesClockScheduleTheirEdges) {
    I8254 chip;
    chip.setClock(1, devices::ClockInput(5, 2));  // 3.072 MHz into 1.2288 MHz
    chip.write(Control, 0x56, 0);                  // counter 1, LSB only, mode 3
    chip.write(1, 4, 0);
    // Edges at T-states 3, 5, 8, 10, 13: load at the first, low at the third.
    EXPECT_EQ(chip.nextEvent(), 3u);
    chip.advanceTo(7);
    EXPECT_TRUE(chip.counters[1].out.level());
    EXPECT_EQ(chip.nextEvent(), 8u);
    chip.advanceTo(8);
    EXPECT_FALSE(chip.counters[1].out.level());
    EXPECT_EQ(chip.nextEvent(), 13u);
}

}  // namespace

namespace {

// A board that wires OUT0 to CLK1: counter 1 counts OUT0's falling edges.
void clockCounter1(void* chip, bool level) {
    if (!level) static_cast<I8254*>(chip)->counters[1].clock();
}

TEST(I8254Clock, CountersCascadeThroughTheBoardsWiring) {
    I8254 chip;
    chip.setClock(0, {});
    chip.counters[0].out.connect(clockCounter1, &chip);
    chip.write(Control, 0x16, 0);  // counter 0: mode 3, count 4
    chip.write(0, 4, 0);
    chip.write(Control, 0x50, 0);  // counter 1: mode 0, count 3
    chip.write(1, 3, 0);
    // OUT0 falls at edges 3, 7, 11, 15: the first loads counter 1, the
    // fourth takes it to 0 (N + 1 of its clocks).
    chip.advanceTo(14);
    EXPECT_FALSE(chip.counters[1].out.level());
    chip.advanceTo(15);
    EXPECT_TRUE(chip.counters[1].out.level());
}

}  // namespace
