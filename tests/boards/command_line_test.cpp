// Boards through the as85sim command line: keys pressed by --keys, the
// display checked by --expect, a serial console fed from standard input,
// the run's end once all is in and the board is quiet, and --irq in time.
#include <gtest/gtest.h>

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
