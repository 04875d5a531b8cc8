// The boards through the page's functions: our monitor's sign-on and the
// digits' lit segments, a program run with the board around it (the lab's
// switches read back onto its LEDs, the switches staying put through a
// reset), a ROM of the user's in the monitor's
// place and one refused, a board file that cannot be read, and the sdk85's
// serial terminal wired only when chosen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "playground/exports.h"

namespace {

// 3.072 MHz: a millisecond of the sdk85 and lab boards.
constexpr double Ms = 3072;

std::string panel() { return pg_panel(); }

TEST(PageBoard, TheMonitorSignsOnAndThePanelNamesEachDigitsLitSegments) {
    ASSERT_STREQ(pg_board("sdk85"), "");
    pg_run(100 * Ms);
    // "- 80 85": a g alone, a dark digit, then 8 0 and 8 5; by bit from bit 0
    // (e f g p a b c d) an 8 lights efgabcd, a 0 efabcd, a 5 fgacd.
    EXPECT_EQ(panel(), R"({"display":"- 80 85","segments":["g","","efgabcd","efabcd","efgabcd","fgacd"],)"
                       R"("leds":"","console":""})");
    const std::string parts = pg_board_parts();
    EXPECT_NE(parts.find(R"("name":"sdk85")"), std::string::npos) << parts;
    EXPECT_NE(parts.find(R"("clockHz":3072000,"display":true,"digits":"0123 45","keys":["0","1",)"), std::string::npos)
        << parts;
    EXPECT_NE(parts.find(R"("SUBST","VECT"],"leds":false,"switches":false,"console":false)"), std::string::npos)
        << parts;
    ASSERT_STREQ(pg_board(""), "");
    EXPECT_STREQ(pg_panel(), "{}");
    EXPECT_STREQ(pg_board_parts(), "{}");
}

// The lab's 8255: port A (00H) drives the LEDs, port B (01H) reads the
// switches; control word 82H is mode 0 with A out and B in.
TEST(PageBoard, AProgramRunsFromItsStartWithTheBoardAroundIt) {
    ASSERT_EQ(pg_assemble("        .ABS\n"
                          "        . = 2000H\n"
                          "START:  MVI A,82H\n"
                          "        OUT 03H\n"
                          "COPY:   IN 01H\n"
                          "        OUT 00H\n"
                          "        JMP COPY\n"
                          "        .END START\n",
                          "SWITCH.ASM"),
              0);
    ASSERT_STREQ(pg_board("lab"), "");
    ASSERT_STREQ(pg_load(8085), "");
    for (const auto& [switches, leds] : std::vector<std::pair<int, std::string>>{{0x3C, "00111100"}, {0xC3, "11000011"}}) {
        pg_set_switches(switches);
        pg_run(1000);
        const std::string shown = panel();
        EXPECT_NE(shown.find(R"("leds":")" + leds + '"'), std::string::npos) << shown;
    }
    // The switches stay where they were put as the board is reset.
    pg_reset(8085);
    pg_run(1000);
    EXPECT_NE(panel().find(R"("leds":"11000011")"), std::string::npos) << panel();
    ASSERT_STREQ(pg_board(""), "");
}

TEST(PageBoard, AUsersRomTakesTheMonitorsPlaceAndOnePastTheRomIsRefused) {
    // MVI A,5AH; STA 2000H; HLT: no monitor writes 5AH into the user's RAM.
    const std::vector<unsigned char> rom = {0x3E, 0x5A, 0x32, 0x00, 0x20, 0x76};
    ASSERT_STREQ(pg_rom(rom.data(), static_cast<int>(rom.size()), "MINE.BIN"), "");
    ASSERT_STREQ(pg_board("sdk85"), "");
    EXPECT_EQ(pg_run(100 * Ms), 1);
    EXPECT_EQ(pg_peek(0x2000), 0x5A);
    EXPECT_EQ(panel().find("80 85"), std::string::npos);
    // Halted, with nothing to come that ends it; the board's time goes on,
    // for a key may yet.
    const std::string state = pg_state();
    EXPECT_NE(state.find("\"tStates\":307200,"), std::string::npos) << state;

    // The kit's two ROM sockets end at 0FFFH: a 4097-byte image passes it.
    const std::vector<unsigned char> tooLong(0x1001, 0);
    EXPECT_STREQ(pg_rom(tooLong.data(), static_cast<int>(tooLong.size()), "BIG.BIN"),
                 "BIG.BIN: a byte at 1000H lies outside the ROM of board sdk85");
    ASSERT_STREQ(pg_board("sdk85"), "");
    EXPECT_EQ(pg_run(100 * Ms), 1) << "the refused image left the one before";
    EXPECT_EQ(pg_peek(0x2000), 0x5A);

    ASSERT_STREQ(pg_rom(nullptr, 0, ""), "");
    ASSERT_STREQ(pg_board("sdk85"), "");
    pg_run(100 * Ms);
    EXPECT_NE(panel().find(R"("display":"- 80 85")"), std::string::npos) << "the board's own ROM is back";
    ASSERT_STREQ(pg_board(""), "");
}

TEST(PageBoard, ABoardFileThatCannotBeReadIsRefusedAndLeavesTheBareProcessor) {
    const std::string refused = pg_board("name = \"mine\"\nclock = \"fast\"\n");
    EXPECT_NE(refused.find("board file"), std::string::npos) << refused;
    EXPECT_STREQ(pg_board_parts(), "{}");
    // A page cannot open the image a board file names.
    EXPECT_STREQ(pg_board("name = \"mine\"\n[[rom]]\nrange = [0, 0x7FF]\nimage = \"mon.bin\"\n"),
                 "the board file names the image mon.bin, which a page cannot read: leave it out and load it with ROM");
    EXPECT_STREQ(pg_board_parts(), "{}");
    EXPECT_STREQ(pg_board("name = \"mine\"\n[[rom]]\nrange = [0, 0x7FF]\n[[ram]]\nrange = [0x800, 0xFFF]\n"), "");
    EXPECT_NE(std::string(pg_board_parts()).find(R"("name":"mine")"), std::string::npos) << pg_board_parts();
    ASSERT_STREQ(pg_board(""), "");
}

// The sdk85's terminal on SID and SOD (the command line's --tty) is there
// only when chosen: its idle line holds SID at 1, which RIM reads into bit
// 7 of A; with none, nothing drives SID and it reads 0 as after reset.
TEST(PageBoard, TheSdk85sSerialTerminalIsWiredOnlyWhenChosen) {
    ASSERT_EQ(pg_assemble("        .ABS\n        . = 2000H\nSTART:  RIM\n        STA 2080H\n        HLT\n        .END START\n",
                          "SID.ASM"),
              0);
    for (const bool chosen : {true, false}) {
        pg_board_terminal(chosen ? 1 : 0);
        ASSERT_STREQ(pg_board("sdk85"), "");
        ASSERT_STREQ(pg_load(8085), "");
        pg_run(Ms);
        EXPECT_EQ(pg_peek(0x2080) & 0x80, chosen ? 0x80 : 0) << chosen;
        const std::string parts = pg_board_parts();
        EXPECT_NE(parts.find(chosen ? R"("console":true,"terminalChoice":true})" : R"("console":false,"terminalChoice":true})"),
                  std::string::npos)
            << parts;
    }
    ASSERT_STREQ(pg_board("lab"), "");
    EXPECT_NE(std::string(pg_board_parts()).find(R"("terminalChoice":false})"), std::string::npos) << pg_board_parts();
    ASSERT_STREQ(pg_board(""), "");
}

}  // namespace
