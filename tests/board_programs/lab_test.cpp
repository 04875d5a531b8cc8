// The lab examples on their boards: what the panel shows at a moment of
// the run, worked out from each program's timing at the boards' 3.072 MHz,
// and the minimax85's echo over its 8251 from piped input.
#include <gtest/gtest.h>

#include <string>

#include "run.h"

namespace {

struct PanelAt {
    const char* example;
    double seconds;  // the run stops here: inside a phase, or 10 ms from its edge
    const char* part;
    const char* shown;
    const char* why;
};

void PrintTo(const PanelAt& moment, std::ostream* out) { *out << moment.example << " at " << moment.seconds << " s"; }

// traffic.asm: a tenth of WAIT is 10 + 12800 x 24 - 3 + 4 + 10 = 307221
// states, 100.007 ms, so its phases change at 5.000 s, 7.000 s, 12.001 s
// and 14.001 s. message.asm moves on every 5 x 50 ms (a few states more),
// through twelve windows of six of "HELLo 8085  HELLo". ticks.asm adds a
// second on the 100th rising edge of a 100 Hz square wave (1.536 MHz /
// 15360), the first 10 ms after the count is loaded.
const PanelAt Moments[] = {
    {"traffic.asm", 2.5, "leds", "00100100", "north-south green, east-west red"},
    {"traffic.asm", 4.99, "leds", "00100100", "still green just before 5.000 s"},
    {"traffic.asm", 5.01, "leds", "01000100", "amber just after"},
    {"traffic.asm", 6.0, "leds", "01000100", "north-south amber"},
    {"traffic.asm", 9.5, "leds", "10000001", "east-west green"},
    {"traffic.asm", 13.0, "leds", "10000010", "east-west amber"},
    {"traffic.asm", 15.0, "leds", "00100100", "the cycle again"},
    {"message.asm", 0.125, "display", "HELL o ", "the first window"},
    {"message.asm", 0.375, "display", "ELLo  8", "one digit to the left"},
    {"message.asm", 0.99, "display", "Lo 8 08", "the fourth, just before 1 s"},
    {"message.asm", 1.01, "display", "o 80 85", "the fifth, just after"},
    {"message.asm", 1.125, "display", "o 80 85", "the fifth"},
    {"message.asm", 1.625, "display", "8085   ", "the seventh"},
    {"message.asm", 2.875, "display", " HEL Lo", "the twelfth"},
    {"message.asm", 3.125, "display", "HELL o ", "and round again"},
    {"ticks.asm", 0.5, "leds", "00000000", "no second yet"},
    {"ticks.asm", 2.99, "leds", "00000010", "two seconds, just before the third"},
    {"ticks.asm", 3.01, "leds", "00000011", "three, just after"},
    {"ticks.asm", 3.5, "leds", "00000011", "three seconds"},
    {"ticks.asm", 5.5, "leds", "00000101", "five"},
};

class LabExample : public testing::TestWithParam<PanelAt> {};

TEST_P(LabExample, PanelShowsItsPhase) {
    const PanelAt& moment = GetParam();
    const boardtest::Run run = boardtest::runSim({"--board", "lab", boardtest::exampleListing(moment.example),
                                                  "--idle", "100", "--max-cycles",
                                                  boardtest::cyclesAt(moment.seconds)});
    EXPECT_EQ(run.status, 3) << run.out << run.err;  // the programs loop for ever
    EXPECT_EQ(run.field(std::string(moment.part) + ": "), moment.shown) << moment.why;
}

INSTANTIATE_TEST_SUITE_P(Lab, LabExample, testing::ValuesIn(Moments));

// echo.asm sends back each character the 8251 receives, and a line feed
// after a carriage return; a line feed typed goes in as a carriage return.
TEST(Minimax85, EchoesPipedLinesOverThe8251) {
    const boardtest::Run run =
        boardtest::runSim({"--board", "minimax85", boardtest::exampleListing("echo.asm")}, "hi\nyou\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.substr(0, 9), "hi\r\nyou\r\n") << run.out;
}

}  // namespace
