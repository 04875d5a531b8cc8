// The sdk85 board's wiring, each link driven by a program of our own: the
// chips at their ports and addresses, TIMER OUT on TRAP, the 8279's IRQ on
// RST 5.5, VECT INTR on RST 7.5 at the scripted key's time, and RESET,
// which starts the processor again and keeps RAM. Times are the 8085's
// T-states (LXI 10, MVI 7, OUT 10, STA 13, HLT 5; 12 to take an interrupt)
// at the kit's 3.072 MHz.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "boards/board.h"
#include "boards/board_file.h"
#include "devices/i8155.h"
#include "devices/i8355.h"
#include "program.h"

namespace {

struct Kit {
    boards::BoardSpec spec;
    sim::Session session;
    std::unique_ptr<boards::Board> board;

    explicit Kit(const std::string& source, const std::string& name = "sdk85")
        : spec(boards::readBoardFile(boards::builtinBoardText(name), name)), session(spec.model) {
        const as85sim::ProgramImage program = boardtest::assembled(source);
        std::array<sim::Byte, sim::MemorySize> memory = boards::Board::emptyMemory(spec);
        for (std::size_t at = 0; at < memory.size(); ++at) {
            if (program.loaded[at]) memory[at] = program.memory[at];
        }
        session.load(memory, program.start.value_or(0));
        board = std::make_unique<boards::Board>(spec, session);
    }
    sim::Machine& m() { return session.machine; }
};

struct Wiring {
    const char* what;
    const char* program;
    std::function<void(Kit&)> check;
};

const Wiring Sdk85Wiring[] = {
    {"OUT 20H-21H reach the 8155's command and port A",
     R"(
        .ABS
        . = 2000H
START:  MVI A,01H               ; port A an output
        OUT 20H
        MVI A,5AH
        OUT 21H
        HLT
        .END START
)",
     [](Kit& kit) {
         auto& riot = static_cast<devices::I8155&>(*kit.board->device("8155"));
         EXPECT_EQ(riot.outputs(devices::I8155::PortA), 0x5A);
     }},
    {"OUT 00H-02H reach the 8355's port A and its direction register",
     R"(
        .ABS
        . = 2000H
START:  MVI A,0FFH
        OUT 02H                 ; DDR A: all outputs
        MVI A,0A5H
        OUT 00H
        HLT
        .END START
)",
     [](Kit& kit) {
         auto& rom = static_cast<devices::I8355&>(*kit.board->device("8355"));
         EXPECT_EQ(rom.outputs(devices::I8355::PortA), 0xA5);
     }},
    {"writes to 1900H and 1800H reach the 8279's command and display RAM",
     R"(
        .ABS
        . = 2000H
START:  MVI A,90H               ; write display RAM from 0, auto-increment
        STA 1900H
        MVI A,60H               ; b c: a 1
        STA 1800H
        MVI A,0F3H              ; a b c d e f: a 0
        STA 1800H
        HLT
        .END START
)",
     [](Kit& kit) { EXPECT_EQ(kit.board->display(), "10     "); }},
    {"TIMER OUT rises at the end of a single pulse and raises TRAP",
     R"(
        .ABS
        . = 24H
        MVI A,0AAH              ; TRAP's routine
        HLT
        . = 2000H
START:  LXI SP,20F0H
        MVI A,100.              ; count length, low byte
        OUT 24H
        MVI A,80H               ; mode 10: a single pulse
        OUT 25H
        MVI A,0C0H              ; START, at the end of this OUT: T 61
        OUT 20H
        HLT
        .END START
)",
     [](Kit& kit) {
         // 100 clocks of TIMER IN (the processor's clock) after T 61: TRAP
         // comes in the HLT, at 161.
         EXPECT_EQ(kit.m().cpu.a, 0xAA);
         EXPECT_EQ(kit.m().peek(0x20EE) | kit.m().peek(0x20EF) << 8, 0x2010);
         EXPECT_EQ(kit.m().tStates, 161u + 12 + 7 + 5);
     }},
};

TEST(Sdk85, EachLinkOfTheWiringReachesItsChipOrLine) {
    for (const Wiring& wiring : Sdk85Wiring) {
        SCOPED_TRACE(wiring.what);
        Kit kit(wiring.program);
        EXPECT_EQ(kit.session.run(1'000'000), sim::Ending::Halted);
        wiring.check(kit);
    }
}

TEST(Sdk85, AKeyReachesTheProgramThroughThe8279sIrqOnRst55) {
    Kit kit(R"(
        .ABS
        . = 2CH                 ; RST 5.5: the key's code into 2080H
        MVI A,40H               ; read the FIFO
        STA 1900H
        LDA 1800H
        STA 2080H
        HLT
        . = 2000H
START:  LXI SP,20F0H
        MVI A,00H               ; encoded scan, 8 digits, 2-key lockout
        STA 1900H
        MVI A,3FH               ; prescaler 31: about 100 kHz
        STA 1900H
        MVI A,0EH               ; unmask RST 5.5 only
        SIM
        EI
        HLT
        .END START
)");
    kit.board->pressKeys({"GO"});
    EXPECT_EQ(kit.session.run(3'072'000), sim::Ending::Halted);
    EXPECT_EQ(kit.m().peek(0x2080), 0x12) << "GO is scan line 2, return line 2";
    EXPECT_EQ(kit.m().cpu.pc, 0x38);
}

TEST(Sdk85, VectIntrRisesOnRst75WhenTheScriptedKeyGoesDown) {
    Kit kit(R"(
        .ABS
        . = 3CH                 ; RST 7.5
        EI
        RET
        . = 2000H
START:  LXI SP,20F0H
        MVI A,0BH               ; unmask RST 7.5 only
        SIM
        EI
WAIT:   HLT
        JMP WAIT
        .END START
)");
    kit.board->pressKeys({"VECT", "VECT"});
    kit.session.breakpoints.set(0x3C);
    // In HLT the time passes at once to the key: 100 ms, then 180 ms.
    for (std::uint64_t down : {100u * 3072, 180u * 3072}) {
        EXPECT_EQ(kit.session.run(3'072'000), sim::Ending::Breakpoint);
        EXPECT_EQ(kit.m().tStates, down + 12);
    }
}

TEST(Sdk85, ResetHoldsTheProcessorWhileDownStartsAt0000HWhenUpAndKeepsRam) {
    Kit kit(R"(
        .ABS
        . = 0
        LDA 2060H               ; counts the starts from 0000H
        INR A
        STA 2060H
        HLT
        . = 2000H
START:  MVI A,55H
        STA 2050H
        MVI A,01H               ; 8155 port A an output
        OUT 20H
WAIT:   JMP WAIT
        .END START
)");
    kit.board->pressKeys({"RESET"});
    EXPECT_EQ(kit.session.run(3'072'000), sim::Ending::Halted);
    EXPECT_EQ(kit.m().peek(0x2050), 0x55);
    EXPECT_EQ(kit.m().peek(0x2060), 1) << "one start, when the key came up";
    EXPECT_EQ(kit.m().cpu.pc, 0x0008);
    // Up at 120 ms; LDA 13, INR 4, STA 13 and HLT 5 from there.
    EXPECT_EQ(kit.m().tStates, 120u * 3072 + 13 + 4 + 13 + 5);
    auto& riot = static_cast<devices::I8155&>(*kit.board->device("8155"));
    EXPECT_EQ(riot.outputs(devices::I8155::PortA), 0xFF) << "RESET OUT made port A an input again";
}

TEST(Sdk85, The8279HoldsRst55ForEachCharacterLeftInItsFifo) {
    // Both keys are in the FIFO before interrupts are enabled; the routine
    // reads one character each time it is entered, so the second comes only
    // if RST 5.5 stays raised while IRQ does.
    Kit kit(R"(
        .ABS
        . = 2CH                 ; RST 5.5: the next character to (HL)
        MVI A,40H
        STA 1900H
        LDA 1800H
        MOV M,A
        INX HL
        EI
        RET
        . = 2000H
START:  LXI SP,20F0H
        LXI HL,2080H
        MVI A,00H               ; encoded scan, 8 digits, 2-key lockout
        STA 1900H
        MVI A,3FH               ; prescaler 31
        STA 1900H
        MVI A,0EH               ; unmask RST 5.5 only
        SIM
        LXI BC,0                ; 65536 rounds of 24 T-states: past both keys
DELAY:  DCX BC
        MOV A,B
        ORA C
        JNZ DELAY
        EI
IDLE:   HLT
        JMP IDLE
        .END START
)");
    kit.board->pressKeys({"1", "2"});
    EXPECT_EQ(kit.session.run(3'072'000), sim::Ending::Halted);
    EXPECT_EQ(kit.m().peek(0x2080), 0x01);
    EXPECT_EQ(kit.m().peek(0x2081), 0x02);
    EXPECT_EQ(kit.m().cpu.hl(), 0x2082);
}

// A key a person clicks: down now, up when let go, but held 20 ms at the
// least (61,440 T-states at 3.072 MHz). RESET shows when it came up: the
// processor starts at 0000H then and reaches the HLT at 0007H after LDA 13,
// INR 4 and STA 13. While RESET holds the processor, time passes only
// towards a chip's event: a scripted key at 100 ms gives one.
TEST(Sdk85, AKeyHeldByHandComesUpWhenLetGoButNotBefore20Ms) {
    const char* const countStarts = R"(
        .ABS
        . = 0
        LDA 2060H               ; counts the starts from 0000H
        INR A
        STA 2060H
        HLT
        . = 2000H
START:  JMP START
        .END START
)";
    const struct {
        const char* what;
        std::uint64_t heldFor;  // T-states between keyDown and keyUp
        std::uint64_t upAfter;  // when the key comes up, from keyDown
    } presses[] = {
        {"a click of 1 ms is held to 20 ms", 3072, 61440},
        {"a press of 50 ms comes up when let go", 50 * 3072, 50 * 3072},
    };
    for (const auto& press : presses) {
        SCOPED_TRACE(press.what);
        Kit kit(countStarts);
        kit.board->pressKeys({"0"});
        kit.session.breakpoints.set(0x0007);
        ASSERT_EQ(kit.session.run(1000), sim::Ending::Budget);
        const std::uint64_t down = kit.m().tStates;
        ASSERT_TRUE(kit.board->keyDown("RESET"));
        EXPECT_TRUE(kit.board->keyDown("RESET")) << "a second keyDown is the same press";
        ASSERT_EQ(kit.session.run(press.heldFor), sim::Ending::Budget);
        ASSERT_EQ(kit.m().tStates, down + press.heldFor);
        ASSERT_TRUE(kit.board->keyUp("RESET"));
        EXPECT_EQ(kit.session.run(3'072'000), sim::Ending::Breakpoint);
        EXPECT_EQ(kit.m().peek(0x2060), 1) << "one start, when the key came up";
        EXPECT_EQ(kit.m().tStates, down + press.upAfter + 13 + 4 + 13);
    }
    Kit kit(countStarts);
    EXPECT_FALSE(kit.board->keyDown("ENTER"));
    EXPECT_FALSE(kit.board->keyUp("ENTER"));
}

}  // namespace

// A board that goes before its session takes back what it put into the
// machine. With the sdk85's terminal on SID and SOD the board held SOD's
// handler: once the board is gone, SIM's SOD reaches the session's listener
// again (and not the freed terminal). On the lab, the 8253's OUT2 is high
// before it is programmed and holds RST 6.5; the line drops with the board.
TEST(Board, GoneBeforeItsSessionLeavesThePlainMachine) {
    struct Heard : sim::Listener {
        std::vector<bool> sod;
        void serialOutput(bool level) override { sod.push_back(level); }
    } heard;
    Kit kit(R"(
        .ABS
        . = 2000H
START:  MVI A,0C0H              ; SOD enabled, 1
        SIM
        HLT
        .END START
)");
    kit.board.reset();
    kit.board = std::make_unique<boards::Board>(kit.spec, kit.session, true);
    kit.session.setListener(&heard);
    kit.session.run(1000);  // the board's chips keep time passing in HLT
    EXPECT_TRUE(kit.m().cpu.sod);
    EXPECT_TRUE(heard.sod.empty()) << "the board's terminal takes SOD while it is there";
    kit.board.reset();
    kit.session.restart();
    EXPECT_EQ(kit.session.run(1000), sim::Ending::Halted);
    EXPECT_EQ(heard.sod, std::vector<bool>{true});

    Kit lab(R"(
        .ABS
        . = 2000H
START:  HLT
        .END START
)", "lab");
    EXPECT_TRUE(lab.m().cpu.rst65);
    lab.board.reset();
    EXPECT_FALSE(lab.m().cpu.rst65);
}
