// Boards through the as85sim command line: keys pressed by --keys, the
// display checked by --expect, a serial console fed from standard input,
// the run's end once all is in and the board is quiet, and --irq in time.
#include <gtest/gtest.h>

#include <sstream>

#include "fixture.h"
#include "support/assemble.h"

using simtest::lines;
using simtest::listingOf;
using simtest::runSim;

namespace {

// Shows "  80 85" and keeps the code of each key it reads at 20F0H.
const char* const KeyReader = R"(
        .ABS
        . = 2000H
CMD     = 1900H
DATA    = 1800H
START:  LXI SP,20F0H
        MVI A,00H               ; encoded scan, 8 digits, 2-key lockout
        STA CMD
        MVI A,3FH               ; prescaler 31
        STA CMD
        MVI A,90H               ; write display RAM from 0, auto-increment
        STA CMD
        LXI HL,DIGITS
        MVI B,6
SHOW:   MOV A,M
        STA DATA
        INX HL
        DCR B
        JNZ SHOW
WAIT:   LDA CMD                 ; the FIFO's count
        ANI 07H
        JZ WAIT
        MVI A,40H               ; read the FIFO
        STA CMD
        LDA DATA
        STA 20F0H
        JMP WAIT
DIGITS: .BYTE 00H,00H,0F7H,0F3H,0F7H,0D6H   ; blank blank 8 0 8 5
        .END START
)";

TEST(BoardRun, KeysArePressedAndTheDisplayIsShownAndChecked) {
    auto run = runSim({"--board", "sdk85", "--keys", "1 2 exec", "--expect", "display=  80 85", "--expect", "20F0=10",
                       listingOf(KeyReader)});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> out = lines(run.out);
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[0], "Ended: the scripted input is all in and the board was quiet for 1 s.");
    EXPECT_EQ(out[3], "display:   80 85");
    // The last key comes up at 280 ms; a second of quiet ends the run at
    // 1.28 s, 3932160 T-states, at the end of the instruction it falls in.
    EXPECT_NE(out[2].find(" T-states, 1.28"), std::string::npos) << out[2];
    EXPECT_NE(out[2].find(" s at 3.072 MHz"), std::string::npos) << out[2];
}

TEST(BoardRun, ADisplayThatDiffersFailsItsExpectation) {
    auto run = runSim({"--board", "sdk85", "--expect", "display= 80 85", listingOf(KeyReader)});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("expected display= 80 85, found \"  80 85\""), std::string::npos) << run.err;
}

TEST(BoardRun, AProgramOnTheMinimax85EchoesPipedInputOverThe8251) {
    const char* echo = R"(
        .ABS
        . = 0
START:  MVI A,4EH               ; x16, 8 bits, no parity, 1 stop bit
        OUT 09H
        MVI A,37H               ; RTS, error reset, RxE, DTR, TxEN
        OUT 09H
WAIT:   IN 09H
        ANI 02H                 ; RxRDY
        JZ WAIT
        IN 08H
        MOV B,A
READY:  IN 09H
        ANI 01H                 ; TxRDY
        JZ READY
        MOV A,B
        OUT 08H
        JMP WAIT
        .END START
)";
    auto run = runSim({"--board", "minimax85", listingOf(echo)}, "hi there\nok");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("hi there\rok\nEnded: the scripted input is all in", 0), 0u) << run.out;
}

TEST(BoardRun, ABoardFilesTerminalOnSidAndSodTakesPipedInputAsAPersonTypes) {
    // examples/serial.asm bit-bangs 2400 baud, 8 data bits, 1 stop bit, at
    // 3.072 MHz, and echoes what it reads; each character typed waits for
    // the echo of the one before, or it would come while the program sends.
    const std::string board = simtest::fileWith(R"(
name = "serial kit"
clock = 3072000
[[ram]]
range = [0x2000, 0x20FF]
[console]
serial = "sid-sod"
baud = 2400
stop-bits = 1
)", "KIT.TOML");
    auto run = runSim({"--board", board, listingOf(as85test::readFile(EXAMPLES_DIR "/serial.asm"))}, "ok\n!");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("8085 says hello\r\nok\r!\nEnded:", 0), 0u) << run.out;
}

// The debugger's restart on a board starts it afresh: the scripted keys
// again from 100 ms, the quiet end again, time from 0. The keys 1 and 2
// come up at 200 ms, so a second of quiet ends each run at 1.2 s, 3686400
// T-states (within the 30 T-states of a round of WAIT), with the last key's
// code, 02H, at 20F0H. Its reset is the kit's RESET key: the processor
// starts at 0000H and time goes on.
TEST(BoardRun, TheDebuggersRestartStartsTheBoardAfreshAndItsResetPressesReset) {
    const std::string program = listingOf(KeyReader);
    const std::string run1 = "continue\nmem 20F0 20F0\n";
    auto run = runSim({"-i", "--board", "sdk85", "--keys", "1 2", program},
                      run1 + "restart\n" + run1 + "quit\n");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string ended = "the keys are pressed and the board has been quiet since\n";
    const std::size_t restarted = run.out.find("program loaded again");
    ASSERT_NE(restarted, std::string::npos) << run.out;
    for (const std::string& half : {run.out.substr(0, restarted), run.out.substr(restarted)}) {
        EXPECT_NE(half.find(ended), std::string::npos) << half;
        EXPECT_NE(half.find("20F0  02 "), std::string::npos) << half;
    }
    const std::vector<std::string> out = lines(run.out);
    ASSERT_GE(out.size(), 2u);
    const std::string summary = out[out.size() - 2];
    const std::uint64_t tStates = std::stoull(summary.substr(summary.find(", ") + 2));
    EXPECT_GE(tStates, 3686400u) << summary;
    EXPECT_LT(tStates, 3686400u + 30) << summary;

    run = runSim({"-i", "--board", "sdk85", "--keys", "1 2", program}, "continue\nreset\nquit\n");
    EXPECT_NE(run.out.find("RESET pressed\nnext  0000 "), std::string::npos) << run.out;
    const std::vector<std::string> reset = lines(run.out);
    ASSERT_GE(reset.size(), 3u);
    EXPECT_NE(reset[reset.size() - 3].find("PC=0000 "), std::string::npos) << run.out;
    EXPECT_GE(std::stoull(reset[reset.size() - 2].substr(reset[reset.size() - 2].find(", ") + 2)), 3686400u)
        << "time goes on through RESET";
}

// A HLT that nothing can end ends the run at once, as on the bare machine:
// interrupts disabled and no TRAP or RESET to come (the sdk85's 8155 timer
// on TRAP is not started; key 1 reaches only the 8279). With a RESET key
// still to come, or interrupts enabled, the board waits as the kit would
// and the run ends when quiet. HLT alone is 5 T-states, EI 4.
TEST(BoardRun, HltEndsTheRunOnlyWhenNothingCanWakeTheProcessor) {
    struct Case {
        const char* board;
        const char* program;
        const char* keys;
        const char* first;  // the summary's first line
        const char* counts;
    };
    const char* const ended = "Ended: the scripted input is all in and the board was quiet for 1 s.";
    const Case cases[] = {
        {"sdk85", "HLT", "", "Halted: HLT with interrupts disabled.", "1 instructions, 5 T-states,"},
        {"sdk85", "HLT", "1", "Halted: HLT with interrupts disabled.", "1 instructions, 5 T-states,"},
        {"lab", "HLT", "1", "Halted: HLT with interrupts disabled.", "1 instructions, 5 T-states,"},
        {"sdk85", "HLT", "RESET", ended, ""},
        {"lab", "EI\n\tHLT", "", ended, ""},
    };
    for (const Case& c : cases) {
        const std::string source = std::string("\t.ABS\n\t. = 2000H\nSTART:\t") + c.program + "\n\t.END START\n";
        std::vector<std::string> args = {"--board", c.board, listingOf(source)};
        if (*c.keys != '\0') args.insert(args.end(), {"--keys", c.keys});
        auto run = runSim(args);
        const std::vector<std::string> out = lines(run.out);
        ASSERT_GE(out.size(), 3u) << run.out << run.err;
        EXPECT_EQ(run.status, 0) << c.board << " " << c.program << "\n" << run.err;
        EXPECT_EQ(out[0], c.first) << c.board << " " << c.program << " keys " << c.keys;
        EXPECT_EQ(out[2].rfind(c.counts, 0), 0u) << out[2];
    }
}

// LDA 0803H; HLT, as a binary image and as Intel HEX text: one data record
// of four bytes at 0000H (checksum 100H - (04 + 3A + 03 + 08 + 76) = 41H),
// and the end record. A binary shows 3AH 03H at 0000H; HEX text read as a
// binary shows its own characters, ':' (3AH) then '0' (30H).
TEST(BoardRun, RomIsIntelHexByItsNameOrItsWholeContentAndBinaryOtherwise) {
    const std::string binary("\x3A\x03\x08\x76", 4);
    const std::string hex = ":040000003A03087641\r\n:00000001FF\r\n";
    const std::string badChecksum = ":040000003A03087642\r\n:00000001FF\r\n";
    const std::string asCode = "0000=3A 0001=03 0002=08 0003=76";
    struct Case {
        const char* file;
        std::string content;
        const char* at;
        std::string expected;  // the bytes, or what the refusal says
    };
    const Case cases[] = {
        {"LDA.BIN", binary, "", asCode},
        {"LDA.ROM", binary, "@0800", "0800=3A 0801=03 0803=76 0000=00"},
        {"LDA", binary, "", asCode},
        {"LDA.TXT", hex, "", asCode},
        {"LDA.HEX", hex, "", asCode},
        {"lda.ihx", hex, "", asCode},
        {"LDA.BIN", badChecksum, "", "0000=3A 0001=30 0002=34"},
        {"LDA.HEX", badChecksum, "", "LDA.HEX:1: wrong checksum"},
        {"LDA.HEX", binary, "", "LDA.HEX:1: not Intel HEX"},
        {"LDA.TXT", hex, "@0800", "LDA.TXT: Intel HEX places its bytes at their own addresses; @ADDR is for"},
        {"LDA.IHX", hex, "@0800", "LDA.IHX: Intel HEX places its bytes at their own addresses"},
        {"LDA.HEX.BIN", hex.substr(0, 21), "", "0000=3A 0001=30"},
    };
    for (const Case& c : cases) {
        const std::string rom = simtest::fileWith(c.content, c.file) + c.at;
        std::vector<std::string> args = {"--board", "sdk85", "--rom", rom};
        const bool refused = c.expected.find('=') == std::string::npos;
        std::istringstream bytes(c.expected);
        for (std::string check; !refused && bytes >> check;) {
            args.push_back("--expect");
            args.push_back(check);
        }
        auto run = runSim(args);
        const std::string label = std::string(c.file) + c.at + " " + c.expected;
        EXPECT_EQ(run.status, refused ? 2 : 0) << label << "\n" << run.err;
        if (refused) {
            EXPECT_NE(run.err.find(c.expected), std::string::npos) << label << "\n" << run.err;
        }
    }
}

// A board file's image is read by the same rule; image-at places a binary.
TEST(BoardRun, ABoardFilesRomImageIsReadAsIntelHexToo) {
    const std::string board = simtest::fileWith(R"(
name = "rom only"
clock = 3072000
[[rom]]
range = [0x0000, 0x07FF]
image = "IMAGE.TXT"
image-at = 0x0400
)", "ROMONLY.TOML");
    as85test::writeFile(board.substr(0, board.rfind('/')) + "/IMAGE.TXT", ":040000003A03087641\r\n:00000001FF\r\n");
    auto run = runSim({"--board", board, "--expect", "0000=3A", "--expect", "0001=03", "--expect", "0400=00"});
    EXPECT_EQ(run.status, 0) << run.err << run.out;
}

TEST(BoardRun, TheLabsSwitchesAreSetAndItsLedsShownAndChecked) {
    const char* copy = R"(
        .ABS
        . = 2000H
START:  MVI A,82H               ; mode 0: port A out, port B in
        OUT 03H
        IN 01H                  ; the switches
        CMA
        OUT 00H                 ; the LEDs: each lit where its switch is open
        HLT
        .END START
)";
    auto run = runSim({"--board", "lab", "--set", "switches=10100110", "--expect", "leds=01011001", listingOf(copy)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\nleds: 01011001\n"), std::string::npos) << run.out;
    run = runSim({"--board", "lab", "--set", "switches=10100110", "--expect", "leds=10100110", listingOf(copy)});
    EXPECT_EQ(run.status, 1);
}

TEST(BoardRun, IrqTakesATimeAtTheBoardsClock) {
    const char* waits = R"(
        .ABS
        . = 24H
        HLT                     ; TRAP
        . = 2000H
START:  HLT
        .END START
)";
    // 1 ms is 3072 T-states; taking TRAP costs 12 more.
    auto run = runSim({"--board", "sdk85", "--irq", "TRAP@1ms", "--break", "24H", "--expect", "cycles=3084",
                       listingOf(waits)});
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    EXPECT_EQ(lines(run.out).front(), "Stopped at breakpoint 0024.");
}

TEST(BoardRun, ABoardFilesRomImageMustLieInItsOwnRom) {
    const auto kit = [](const char* at) {
        const std::string board = simtest::fileWith(std::string("[[rom]]\nrange = [0x0000, 0x00FF]\nimage = \"KIT.BIN\"\n") +
                                                        at + "[[ram]]\nrange = [0x2000, 0x20FF]\n",
                                                    "KIT.TOML");
        // MVI A,5AH; STA 2000H; HLT
        as85test::writeFile(board.substr(0, board.rfind('/')) + "/KIT.BIN", std::string("\x3E\x5A\x32\x00\x20\x76", 6));
        return board;
    };
    auto run = runSim({"--board", kit(""), "--expect", "2000=5A"});
    EXPECT_EQ(run.status, 0) << run.err;
    // From 00FCH its last two bytes would fall past the ROM, where nothing
    // holds them: refused, as --rom refuses a byte outside the board's ROM.
    run = runSim({"--board", kit("image-at = 0x00FC\n")});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("KIT.BIN: a byte at 0100H lies outside its ROM, 0000H-00FFH"), std::string::npos) << run.err;
}

TEST(BoardRun, RefusalsNameWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--board", "sdk85", "--keys", "1 ENTER"}, "--keys: board sdk85 has no key ENTER; its keys: 0 1"},
        {{"--keys", "1", "X.LST"}, "--rom, --keys and --tty need --board"},
        {{"--board", "sdk86"}, "cannot open sdk86"},
        {{"--board", "sdk85", "--cpu", "8080"}, "--cpu: the board names its processor"},
        {{"--board", "sdk85", "--idle", "0"}, "--idle takes seconds above 0"},
        {{"--board", "sdk85", "--set", "switches=1"}, "--set switches=1: switches take eight binary digits"},
    };
    for (const Case& c : cases) {
        auto run = runSim(c.args);
        EXPECT_EQ(run.status, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

}  // namespace
