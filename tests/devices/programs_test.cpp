// Programs of our own drive each chip through the processor, end to end:
// assembled in-process, run on the simulator's machine with the chips at
// ports and their lines on the interrupt inputs, as a board will wire them.
// The bench below is the least a bus needs: ports to registers, a run that
// stops at the chips' next event, and time that passes in HLT. Expected
// times come from the 8085's T-states per instruction and the data sheets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "as85sim/program_image.h"
#include "devices/i8155.h"
#include "devices/i8251.h"
#include "devices/i8254.h"
#include "devices/i8279.h"
#include "devices/serial_terminal.h"
#include "sim/machine.h"
#include "support/assemble.h"

namespace {

using devices::Byte;

class Bench {
public:
    sim::Machine m;
    devices::SerialTerminal* terminal = nullptr;

    Bench() { m.setPorts(input, output, this); }

    // The chip's registers at ports first .. first + mask.
    void attach(devices::Device& chip, Byte first, unsigned mask) {
        for (unsigned reg = 0; reg <= mask; ++reg) ports_[(first + reg) & 0xFF] = {&chip, reg};
        chips_.push_back(&chip);
    }
    void attachTerminal(devices::SerialTerminal& line) {
        terminal = &line;
        m.setSerialOutput([](void* self, bool level) {
            auto* bench = static_cast<Bench*>(self);
            bench->terminal->sodChanged(level, bench->m.tStates);
        }, this);
        line.sid.connect([](void* self, bool level) { static_cast<Bench*>(self)->m.setSid(level); }, this);
        m.setSid(line.sid.level());
    }

    void load(const std::string& source) {
        const as85test::Assembly assembly = as85test::assemble(source);
        ASSERT_EQ(assembly.status, 0) << assembly.console;
        const as85sim::ProgramImage image = as85sim::loadListing(assembly.listing, "PROG.LST", false);
        m.load(0, image.memory);
        m.cpu.pc = image.start.value_or(0);
        symbols_ = image.symbols;
    }
    std::uint16_t symbol(const std::string& name) const { return symbols_.at(name); }

    // Runs until T-state `end`, each run ending at the next event of a chip
    // or of the terminal (or after a write to a chip, which may bring an
    // event nearer); in HLT the time up to that event passes at once.
    void runTo(std::uint64_t end) {
        while (m.tStates < end) {
            if (m.run(nextEvent(end) - m.tStates) == sim::Stop::Halted) m.tStates = nextEvent(end);
            for (devices::Device* chip : chips_) chip->advanceTo(m.tStates);
            if (terminal != nullptr) terminal->advanceTo(m.tStates);
        }
    }

private:
    std::uint64_t nextEvent(std::uint64_t end) const {
        std::uint64_t next = end;
        for (const devices::Device* chip : chips_) next = std::min(next, chip->nextEvent());
        if (terminal != nullptr) next = std::min(next, terminal->nextEvent());
        return std::max(next, m.tStates + 1);
    }

    struct Port {
        devices::Device* chip = nullptr;
        unsigned reg = 0;
    };
    static Byte input(void* self, Byte port) {
        auto* bench = static_cast<Bench*>(self);
        const Port& p = bench->ports_[port];
        return p.chip == nullptr ? Byte{0xFF} : p.chip->read(p.reg, bench->m.tStates);
    }
    static void output(void* self, Byte port, Byte value) {
        auto* bench = static_cast<Bench*>(self);
        const Port& p = bench->ports_[port];
        if (p.chip == nullptr) return;
        p.chip->write(p.reg, value, bench->m.tStates);
        bench->m.requestStop();
    }

    std::array<Port, 256> ports_{};
    std::vector<devices::Device*> chips_;
    std::map<std::string, std::uint16_t> symbols_;
};

// An edge-triggered input of the machine on a chip's line: the times at
// which the line rose, each rise raising the input.
struct Rises {
    Bench* bench = nullptr;
    void (sim::Machine::*raise)() = nullptr;
    std::vector<std::uint64_t> at;

    void wire(devices::Line& line) {
        line.connect([](void* context, bool level) {
            auto* rises = static_cast<Rises*>(context);
            if (!level) return;
            rises->at.push_back(rises->bench->m.tStates);
            (rises->bench->m.*rises->raise)();
        }, this);
    }
};

TEST(Programs, Timer8155OnTrapInterruptsWhenItsCountRunsOut) {
    // 8155 registers at 20H-25H, TIMER IN the processor's clock, TIMER OUT
    // on TRAP. The START command is the end of the OUT at T-state
    // 10 + 3 x (7 + 10) = 61; a single pulse of 100 clocks ends, and
    // TIMER OUT rises, 100 TIMER IN edges later.
    Bench bench;
    devices::I8155 riot;
    bench.attach(riot, 0x20, 7);
    Rises trap{&bench, &sim::Machine::trap, {}};
    trap.wire(riot.timerOut);
    bench.load(R"(
        .ABS
        . = 24H
        MVI A,0AAH              ; TRAP's routine
        HLT
        . = 2000H
START:  LXI SP,2100H
        MVI A,100.              ; count length, low byte
        OUT 24H
        MVI A,80H               ; high bits 0, mode 10: single pulse
        OUT 25H
        MVI A,0C0H              ; START
        OUT 20H
        HLT
        .END START
)");
    bench.runTo(1000);
    EXPECT_EQ(trap.at, (std::vector<std::uint64_t>{161}));
    EXPECT_EQ(bench.m.cpu.a, 0xAA);
    EXPECT_EQ(bench.m.peek(0x20FE) | bench.m.peek(0x20FF) << 8, 0x2010) << "TRAP came during the HLT at 200FH";
}

TEST(Programs, Counter8253InMode2InterruptsOnRst75EveryPeriod) {
    // 8253 at 10H-13H, CLK at half the processor's clock (an edge every two
    // T-states), OUT0 on RST 7.5. The count is written at T-state
    // 10 + 7 + 4 + 3 x (7 + 10) = 72; the next edge (T-state 74) loads it;
    // OUT0 rises when CE is loaded again, 50 edges (100 T-states) later,
    // and every 100 T-states after.
    Bench bench;
    devices::I8254 timer;
    timer.setClock(0, devices::ClockInput(2, 1));
    bench.attach(timer, 0x10, 3);
    Rises rst75{&bench, &sim::Machine::rst75, {}};
    rst75.wire(timer.counters[0].out);
    bench.load(R"(
        .ABS
        . = 3CH
        INR B                   ; RST 7.5: count the interrupt
        EI
        RET
        . = 2000H
START:  LXI SP,2100H
        MVI A,08H               ; SIM: MSE, every RST unmasked
        SIM
        MVI A,34H               ; counter 0, LSB then MSB, mode 2, binary
        OUT 13H
        MVI A,50.
        OUT 10H
        MVI A,0
        OUT 10H
        MVI B,0
        EI
IDLE:   HLT
        JMP IDLE
        .END START
)");
    bench.runTo(500);
    EXPECT_EQ(rst75.at, (std::vector<std::uint64_t>{174, 274, 374, 474}));
    EXPECT_EQ(bench.m.cpu.b, 4);
}

TEST(Programs, Keyboard8279OnRst55AndItsDisplayWrittenWithAutoIncrement) {
    // 8279 at 40H (data) and 41H (command/status), CLK the processor's,
    // IRQ on RST 5.5. The program fills six digits, then waits; a key
    // pressed for 20 ms enters the FIFO and the routine stores its code.
    Bench bench;
    devices::I8279 kdc;
    kdc.setShift(false);
    kdc.setControl(false);
    bench.attach(kdc, 0x40, 1);
    kdc.irq.connect([](void* context, bool level) { static_cast<Bench*>(context)->m.setRst55(level); }, &bench);
    bench.load(R"(
        .ABS
        . = 2CH
        MVI A,40H               ; RST 5.5: read the FIFO
        OUT 41H
        IN 40H
        STA KEY
        EI
        RET
        . = 2000H
START:  LXI SP,2100H
        MVI A,3EH               ; prescaler 30: 102.4 kHz inside
        OUT 41H
        MVI A,90H               ; write display RAM from 0, auto-increment
        OUT 41H
        LXI HL,DIGITS
        MVI C,6
SHOW:   MOV A,M
        OUT 40H
        INX HL
        DCR C
        JNZ SHOW
        MVI A,0EH               ; SIM: MSE, RST 5.5 alone unmasked
        SIM
        EI
IDLE:   HLT
        JMP IDLE
DIGITS: .BYTE 0F3H,60H,0B5H,0F4H,66H,0D6H
KEY:    .BYTE 0FFH
        .END START
)");
    bench.runTo(10000);
    const Byte digits[6] = {0xF3, 0x60, 0xB5, 0xF4, 0x66, 0xD6};
    for (unsigned position = 0; position < 6; ++position) EXPECT_EQ(kdc.displayed(position), digits[position]);
    const std::uint16_t key = bench.symbol("KEY");
    ASSERT_EQ(bench.m.peek(key), 0xFF);
    kdc.setKey(1, 3, true, bench.m.tStates);
    bench.runTo(10000 + 61440);  // 20 ms at 3.072 MHz
    kdc.setKey(1, 3, false, bench.m.tStates);
    bench.runTo(200000);
    EXPECT_EQ(bench.m.peek(key), 0x0B) << "scan line 1, return line 3";
    EXPECT_FALSE(bench.m.cpu.rst55) << "the read emptied the FIFO: IRQ low";
}

TEST(Programs, Usart8251EchoesWhatItReceivesAfterItsGreeting) {
    // 8251 at 08H/09H, 19200 baud x 16: TxC at 307.2 kHz, a clock edge
    // every 10 T-states; a frame of 10 bits is 1600 T-states. /CTS low.
    Bench bench;
    devices::I8251 usart(devices::ClockInput(10, 1));
    usart.setCts(false, 0);
    bench.attach(usart, 0x08, 1);
    struct Sent {
        std::string text;
        std::vector<std::uint64_t> at;
        Bench* bench;
    } line{"", {}, &bench};
    usart.connectTxd([](void* context, Byte c) {
        auto* l = static_cast<Sent*>(context);
        l->text += static_cast<char>(c);
        l->at.push_back(l->bench->m.tStates);
    }, &line);
    bench.load(R"(
        .ABS
        . = 2000H
START:  MVI A,4EH               ; mode: x16, 8 bits, no parity, 1 stop bit
        OUT 09H
        MVI A,27H               ; command: RTS, RxE, DTR, TxEN
        OUT 09H
        LXI HL,GREET
NEXT:   MOV A,M
        ORA A
        JZ ECHO
        CALL PUT
        INX HL
        JMP NEXT
ECHO:   IN 09H                  ; RxRDY?
        ANI 02H
        JZ ECHO
        IN 08H
        CALL PUT
        JMP ECHO
PUT:    MOV B,A
WAIT:   IN 09H                  ; TxRDY?
        ANI 01H
        JZ WAIT
        MOV A,B
        OUT 08H
        RET
GREET:  .ASCII "OK"
        .BYTE 0
        .END START
)");
    bench.runTo(10000);
    EXPECT_EQ(line.text, "OK");
    ASSERT_EQ(line.at.size(), 2u);
    // The bench sees a character at the end of the instruction during which
    // its frame ended: within one instruction of the 1600 T-states.
    EXPECT_NEAR(static_cast<double>(line.at[1] - line.at[0]), 1600.0, 18.0) << "the second follows the first at once";
    usart.receive('z', bench.m.tStates);
    bench.runTo(20000);
    EXPECT_EQ(line.text, "OKz");
}

TEST(Programs, SerialExampleGreetsAndEchoesOnSodAndSid) {
    // examples/serial.asm bit-bangs 2400 baud, 8 data bits, 1 stop bit, on
    // a 3.072 MHz processor.
    std::ifstream file(EXAMPLES_DIR "/serial.asm");
    ASSERT_TRUE(file) << EXAMPLES_DIR "/serial.asm";
    std::stringstream source;
    source << file.rdbuf();
    Bench bench;
    devices::SerialTerminal terminal({3'072'000, 2400, 8, 1});
    bench.attachTerminal(terminal);
    struct Screen {
        std::string text;
    } screen;
    terminal.connectReceiver([](void* context, Byte c) { static_cast<Screen*>(context)->text += static_cast<char>(c); },
                             &screen);
    bench.load(source.str());
    bench.runTo(300000);  // 17 characters of 12800 T-states
    EXPECT_EQ(screen.text, "8085 says hello\r\n");
    // Typed as a person types: each after the echo of the one before.
    terminal.type('k', bench.m.tStates);
    bench.runTo(340000);
    terminal.type('!', bench.m.tStates);
    bench.runTo(380000);
    EXPECT_EQ(screen.text, "8085 says hello\r\nk!");
}

}  // namespace
