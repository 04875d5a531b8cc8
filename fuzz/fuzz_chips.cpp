// libFuzzer entry for the chips on the bus: a byte stream read as a script
// of what a program and the world outside do to a board: port and memory
// reads and writes made by the processor, time passing (running or in
// HLT), keys, serial characters, the chips' other input lines, RESET and
// the chips' own reset commands. Each built-in board is played, and one of
// our own that holds every part with its lines wired to each other.
//
// Rules, besides the sanitizers': the same script played twice reads the
// same bytes at the same T-states (no read depends on anything but the
// script); time never goes backwards, and a chip caught up to now has no
// event left at or before now; the processor sees an interrupt request
// only on an input the board wires; after RESET and after a chip's own
// reset command, what the data sheet says that reset does holds:
//   8155, 8255, 8355/8755: every port is an input, so the chip drives no pin;
//   8279: 16-character display, encoded scan (16 positions scanned);
//   8279 clear with CF or CA: the FIFO status cleared and IRQ low;
//   8251 (RESET or the internal reset command): TxEN off, so TxRDY is low;
//   8253/8254 control word: OUT low in mode 0, high in modes 1 to 5;
//   8259 ICW1 and the ICWs after it: the mask cleared, reads give the IRR.
//
// Input layout: byte 0 the board (bits 1-0) and how it starts (bit 2 IE
// on, bit 3 sdk85's --tty, bit 4 our monitor in sdk85's ROM); then
// commands, each an opcode byte and the bytes it takes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "boards/board.h"
#include "boards/board_file.h"
#include "devices/i8155.h"
#include "devices/i8251.h"
#include "devices/i8254.h"
#include "devices/i8255.h"
#include "devices/i8259.h"
#include "devices/i8279.h"
#include "devices/i8355.h"
#include "invariants.h"
#include "sim/session.h"

namespace {

using as85fuzz::fail;

constexpr const char* Target = "chips";

// Every part, each with the lines it drives wired to a processor input or
// to another chip, a console on SID and SOD, a display and keys.
constexpr std::string_view EveryPart =
    "name = \"every-part\"\n"
    "clock = 2000000\n"
    "[[rom]]\nrange = [0x0000, 0x07FF]\n"
    "[[ram]]\nrange = [0x8000, 0xFFFF]\n"
    "[[chip]]\npart = \"8755\"\nports = [0x00, 0x03]\n"
    "[[chip]]\npart = \"8156\"\nports = [0x10, 0x17]\nclock = [3, 2]\n"
    "[[chip]]\npart = \"8254\"\nports = [0x20, 0x23]\nclock = [1, 1]\nclock1 = [7, 3]\nclock2 = [2, 1]\n"
    "[[chip]]\npart = \"8259\"\nports = [0x30, 0x31]\n"
    "[[chip]]\nname = \"kdc\"\npart = \"8279\"\nmemory = [0x4000, 0x41FF]\nregister-bit = 8\nclock = [2, 1]\n"
    "[[chip]]\npart = \"8255\"\nmemory = [0x5000, 0x5003]\n"
    "[[chip]]\npart = \"8251\"\nports = [0x40, 0x41]\nclock = [13, 1]\n"
    "[lines]\n"
    "\"8259.int\" = \"intr\"\n"
    "\"8254.out0\" = \"8259.ir0\"\n"
    "\"8254.out1\" = \"trap\"\n"
    "\"8254.out2\" = \"rst7.5\"\n"
    "\"8156.timer-out\" = \"8254.gate2\"\n"
    "\"8156.intr-a\" = \"8259.ir5\"\n"
    "\"8255.intr-a\" = \"rst6.5\"\n"
    "\"8255.intr-b\" = \"8259.ir6\"\n"
    "\"kdc.irq\" = \"8259.ir3\"\n"
    "\"8251.txrdy\" = \"rst5.5\"\n"
    "\"8251.rxrdy\" = \"8259.ir4\"\n"
    "[panel]\n"
    "display = \"kdc\"\n"
    "digits = \"7654 3210\"\n"
    "keypad = \"kdc\"\n"
    "leds = { chip = \"8156\", port = \"B\" }\n"
    "switches = { chip = \"8755\", port = \"A\" }\n"
    "[panel.keys]\n"
    "K0 = 0\nK9 = 9\nK3F = 0x3F\nK20 = 0x20\nSTOP = \"trap\"\nRESET = \"reset\"\n"
    "[console]\nserial = \"sid-sod\"\nbaud = 300\nstop-bits = 1\n";

constexpr std::array<std::string_view, 4> BoardNames = {"sdk85", "minimax85", "lab", "every-part"};

// Where the processor runs the script's one instruction; plain memory is
// fetched whatever the board puts there.
constexpr sim::Word Scratch = 0xFFF0;

// The input, read a byte at a time; 0 once it is all read.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    bool done() const { return next_ >= bytes_.size(); }
    std::uint8_t byte() { return next_ < bytes_.size() ? static_cast<std::uint8_t>(bytes_[next_++]) : 0; }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | byte() << 8); }

private:
    std::string_view bytes_;
    std::size_t next_ = 0;
};

struct Chip {
    std::string name;
    std::string part;
    devices::Device* device;
};

// One play of a script on a fresh board; what it read, for the second play
// to compare.
class Play {
public:
    Play(const boards::BoardSpec& spec, std::uint8_t setup)
        : spec_(spec), session_(spec.model) {
        std::array<sim::Byte, sim::MemorySize> memory = boards::Board::emptyMemory(spec);
        if ((setup & 0x10) != 0) {
            const std::span<const sim::Byte> rom = boards::builtinBoardRom(spec.name);
            std::copy(rom.begin(), rom.end(), memory.begin());
        }
        session_.load(memory, 0);
        board_.emplace(spec_, session_, (setup & 0x08) != 0);
        board_->setConsole(nullptr);
        session_.machine.cpu.ie = (setup & 0x04) != 0;
        for (const boards::ChipSpec& c : spec_.chips) chips_.push_back({c.name, c.part, board_->device(c.name)});
        for (const boards::Wire& w : spec_.wires) wired_.push_back(w.to);
        for (const boards::KeySpec& k : spec_.panel.keys) {
            if (!k.code) wired_.push_back(k.line);
        }
    }

    void run(Reader& in) {
        while (!in.done()) {
            const std::uint64_t before = machine().tStates;
            command(in);
            if (machine().tStates < before) fail(Target, "time went backwards");
            checkCaughtUp();
            checkInterruptInputs();
        }
    }

    const std::vector<std::uint64_t>& trace() const { return trace_; }

private:
    sim::Machine& machine() { return session_.machine; }

    void note(std::uint64_t value) { trace_.push_back(value); }

    // The script's instruction, executed by the processor (out of HLT if it
    // was there): an interrupt that comes first is taken, and the
    // instruction after it.
    void execute(std::initializer_list<sim::Byte> bytes) {
        sim::Machine& m = machine();
        m.cpu.halted = false;
        for (int attempt = 0; attempt < 4; ++attempt) {
            sim::Word at = Scratch;
            for (sim::Byte b : bytes) m.poke(at++, b);
            m.cpu.pc = Scratch;
            if (m.step() == sim::Event::Executed) return;
        }
    }

    std::uint8_t port(Reader& in) {
        const std::uint8_t pick = in.byte();
        std::vector<std::uint8_t> ports;
        for (const boards::ChipSpec& c : spec_.chips) {
            if (c.ports) {
                for (unsigned p = c.ports->first; p <= c.ports->second; ++p) ports.push_back(static_cast<std::uint8_t>(p));
            }
        }
        if (pick >= 0xC0 || ports.empty()) return in.byte();
        return ports[pick % ports.size()];
    }

    sim::Word address(Reader& in) {
        const std::uint8_t pick = in.byte();
        std::vector<std::pair<sim::Word, sim::Word>> ranges;
        for (const boards::ChipSpec& c : spec_.chips) {
            if (c.memory) ranges.push_back(*c.memory);
        }
        if (pick >= 0xC0 || ranges.empty()) return in.word();
        const auto [first, last] = ranges[pick % ranges.size()];
        return static_cast<sim::Word>(first + in.word() % (last - first + 1));
    }

    const Chip* chip(Reader& in) {
        const std::uint8_t pick = in.byte();
        return chips_.empty() ? nullptr : &chips_[pick % chips_.size()];
    }

    void command(Reader& in) {
        sim::Machine& m = machine();
        switch (in.byte() % 10) {
        case 0: {  // OUT
            const std::uint8_t p = port(in);
            m.cpu.a = in.byte();
            execute({0xD3, p});
            break;
        }
        case 1: {  // IN
            execute({0xDB, port(in)});
            note(m.cpu.a);
            break;
        }
        case 2: {  // STA
            const sim::Word a = address(in);
            m.cpu.a = in.byte();
            execute({0x32, static_cast<sim::Byte>(a), static_cast<sim::Byte>(a >> 8)});
            break;
        }
        case 3: {  // LDA
            const sim::Word a = address(in);
            execute({0x3A, static_cast<sim::Byte>(a), static_cast<sim::Byte>(a >> 8)});
            note(m.cpu.a);
            break;
        }
        case 4: passTime(in); break;
        case 5: {  // a key of the panel goes down or up
            const std::uint8_t pick = in.byte();
            if (spec_.panel.keys.empty()) break;
            board_->keyChanged(spec_.panel.keys[pick % spec_.panel.keys.size()], (pick & 0x80) != 0, m.tStates);
            break;
        }
        case 6: {  // a character typed at the console
            const std::uint8_t c = in.byte();
            if (board_->hasConsole()) board_->type(c);
            break;
        }
        case 7: pins(in); break;
        case 8: reset(); break;
        default: resetCommand(in); break;
        }
        note(m.tStates);
        note(static_cast<std::uint64_t>(m.cpu.trapPending | m.cpu.rst75Pending << 1 | m.cpu.rst65 << 2 |
                                        m.cpu.rst55 << 3 | m.cpu.intr << 4));
        for (char c : board_->display()) note(static_cast<std::uint8_t>(c));
    }

    // The processor runs (a jump to itself, interrupts as IE allows) or
    // waits in HLT for up to 65535 x 4 T-states.
    void passTime(Reader& in) {
        sim::Machine& m = machine();
        const std::uint8_t how = in.byte();
        const std::uint64_t span = std::uint64_t{in.word()} * 4 + 1;
        m.cpu.halted = false;
        m.poke(Scratch, (how & 1) != 0 ? sim::Byte{0x76} : sim::Byte{0xC3});
        m.poke(Scratch + 1, static_cast<sim::Byte>(Scratch));
        m.poke(Scratch + 2, static_cast<sim::Byte>(Scratch >> 8));
        m.cpu.pc = Scratch;
        if (how & 2) m.cpu.ie = !m.cpu.ie;
        const std::uint64_t before = m.tStates;
        session_.run(span);
        // The run ends within its last instruction or interrupt.
        if (m.tStates > before + span + 18) fail(Target, "time passed beyond the run's budget");
    }

    // The chips' inputs that the board leaves to the world outside.
    void pins(Reader& in) {
        const Chip* c = chip(in);
        const std::uint8_t what = in.byte();
        const std::uint8_t value = in.byte();
        const std::uint64_t now = machine().tStates;
        if (c == nullptr) return;
        const std::string& part = c->part;
        if (part == "8255") {
            auto& ppi = static_cast<devices::I8255&>(*c->device);
            const auto p = static_cast<devices::I8255::Port>(what % 3);
            if (what & 0x10) ppi.strobe(static_cast<devices::I8255::Port>(what & 1));
            else if (what & 0x20) note(ppi.acknowledge(static_cast<devices::I8255::Port>(what & 1)));
            else ppi.setPins(p, value);
        } else if (part == "8155" || part == "8156") {
            auto& riot = static_cast<devices::I8155&>(*c->device);
            if (what & 0x10) riot.strobe(static_cast<devices::I8155::Port>(what & 1), now);
            else riot.setPins(static_cast<devices::I8155::Port>(what % 3), value);
        } else if (part == "8355" || part == "8755") {
            static_cast<devices::I8355&>(*c->device).setPins(static_cast<devices::I8355::Port>(what & 1), value);
        } else if (part == "8251") {
            auto& usart = static_cast<devices::I8251&>(*c->device);
            if (what & 1) usart.setCts((value & 1) != 0, now);
            else usart.setDsr((value & 1) != 0);
            if (what & 2) usart.receive(value, now);
        } else if (part == "8253" || part == "8254") {
            static_cast<devices::I8254&>(*c->device).setGate(what % 3, (value & 1) != 0, now);
        } else if (part == "8279") {
            static_cast<devices::I8279&>(*c->device).strobe(value, now);
        } else if (part == "8259") {
            static_cast<devices::I8259&>(*c->device).setRequest(what & 7, (value & 1) != 0);
        }
        if (what & 0x40) board_->setSwitches(value);
    }

    // RESET IN held down and let go.
    void reset() {
        board_->resetPressed(true);
        board_->resetPressed(false);
        for (const Chip& c : chips_) {
            const std::string& part = c.part;
            if (part == "8255") {
                const auto& ppi = static_cast<const devices::I8255&>(*c.device);
                for (unsigned p = 0; p < 3; ++p) {
                    if (ppi.outputs(static_cast<devices::I8255::Port>(p)) != 0xFF) fail(Target, "an 8255 drives a port after RESET");
                }
            } else if (part == "8155" || part == "8156") {
                const auto& riot = static_cast<const devices::I8155&>(*c.device);
                for (unsigned p = 0; p < 3; ++p) {
                    if (riot.outputs(static_cast<devices::I8155::Port>(p)) != 0xFF) fail(Target, "an 8155 drives a port after RESET");
                }
            } else if (part == "8355" || part == "8755") {
                const auto& rom = static_cast<const devices::I8355&>(*c.device);
                for (unsigned p = 0; p < 2; ++p) {
                    if (rom.outputs(static_cast<devices::I8355::Port>(p)) != 0xFF) fail(Target, "an 8355 drives a port after RESET");
                }
            } else if (part == "8279") {
                if (static_cast<const devices::I8279&>(*c.device).displayPositions() != 16) {
                    fail(Target, "an 8279 after RESET does not scan 16 display positions");
                }
            } else if (part == "8251") {
                if (static_cast<const devices::I8251&>(*c.device).txRdy.level()) fail(Target, "an 8251's TxRDY is high after RESET");
            }
        }
    }

    // A chip's own reset by command, written as the processor writes it.
    void resetCommand(Reader& in) {
        const Chip* c = chip(in);
        const std::uint8_t bits = in.byte();
        const std::uint8_t extra = in.byte();
        if (c == nullptr) return;
        devices::Device& d = *c->device;
        const std::uint64_t now = machine().tStates;
        const std::string& part = c->part;
        if (part == "8279") {
            // 110 CD CD CD CF CA, with CF or CA set.
            d.write(1, static_cast<sim::Byte>(0xC0 | (bits & 0x1C) | ((bits & 3) == 0 ? 2 : bits & 3)), now);
            const auto& kdc = static_cast<const devices::I8279&>(d);
            if ((d.read(1, now) & 0x7F) != 0) fail(Target, "an 8279's FIFO status is not clear after CF or CA");
            if (kdc.irq.level()) fail(Target, "an 8279's IRQ is high after CF or CA");
        } else if (part == "8251") {
            for (int b : {0x00, 0x00, 0x00, 0x40}) d.write(1, static_cast<sim::Byte>(b), now);
            if (static_cast<const devices::I8251&>(d).txRdy.level()) fail(Target, "an 8251's TxRDY is high after the internal reset");
            if (bits & 1) {
                d.write(1, extra, now);  // the mode word
                d.write(1, bits, now);   // and a command, perhaps a synchronous mode's SYNC character
            }
        } else if (part == "8253" || part == "8254") {
            const unsigned counter = bits % 3;
            const unsigned access = 1 + bits / 3 % 3;  // 1 LSB, 2 MSB, 3 both: not a latch command
            const unsigned mode = extra % 6;
            d.write(3, static_cast<sim::Byte>(counter << 6 | access << 4 | mode << 1 | (extra >> 7)), now);
            const bool out = static_cast<const devices::I8254&>(d).counters[counter].out.level();
            if (out != (mode != 0)) fail(Target, "a counter's OUT after its control word is not the mode's initial level");
            if (extra & 0x40) {
                d.write(counter, bits, now);
                if (access == 3) d.write(counter, extra, now);
            }
        } else if (part == "8259") {
            // ICW1 (A0 = 0, D4 = 1), ICW2, ICW3 unless single, ICW4 if asked for.
            const auto icw1 = static_cast<sim::Byte>(0x10 | (bits & 0xEF));
            d.write(0, icw1, now);
            d.write(1, extra, now);
            if ((icw1 & 0x02) == 0) d.write(1, static_cast<sim::Byte>(extra ^ bits), now);
            if ((icw1 & 0x01) != 0) d.write(1, static_cast<sim::Byte>(extra & 0x1F), now);
            auto& pic = static_cast<devices::I8259&>(d);
            if (d.read(1, now) != 0) fail(Target, "an 8259's mask is not clear after its ICWs");
            if (d.read(0, now) != pic.requests()) fail(Target, "an 8259 after its ICWs does not read its IRR");
        }
    }

    // A chip whose event was due is caught up: its next one is later.
    void checkCaughtUp() {
        sim::Machine& m = machine();
        m.catchUp();
        for (const Chip& c : chips_) {
            if (c.device->nextEvent() <= m.tStates) fail(Target, "chip " + c.name + " caught up still has an event due");
        }
    }

    // The processor's interrupt inputs are only those the board wires.
    void checkInterruptInputs() {
        const sim::Cpu& cpu = machine().cpu;
        const auto wired = [this](std::string_view input) {
            return std::find(wired_.begin(), wired_.end(), input) != wired_.end();
        };
        if (cpu.trapPending && !wired("trap")) fail(Target, "TRAP raised and not wired");
        if (cpu.rst75Pending && !wired("rst7.5")) fail(Target, "RST 7.5 raised and not wired");
        if (cpu.rst65 && !wired("rst6.5")) fail(Target, "RST 6.5 raised and not wired");
        if (cpu.rst55 && !wired("rst5.5")) fail(Target, "RST 5.5 raised and not wired");
        if (cpu.intr && !wired("intr")) fail(Target, "INTR raised and not wired");
    }

    boards::BoardSpec spec_;
    sim::Session session_;
    std::optional<boards::Board> board_;
    std::vector<Chip> chips_;
    std::vector<std::string> wired_;
    std::vector<std::uint64_t> trace_;
};

const boards::BoardSpec& boardSpec(std::size_t which) {
    static const std::array<boards::BoardSpec, 4> specs = [] {
        std::array<boards::BoardSpec, 4> read;
        for (std::size_t i = 0; i < read.size(); ++i) {
            const std::string name(BoardNames[i]);
            const std::string_view text = i < 3 ? boards::builtinBoardText(name) : EveryPart;
            read[i] = boards::readBoardFile(text, name);
        }
        return read;
    }();
    return specs[which];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::string_view script(reinterpret_cast<const char*>(data) + 1, size - 1);
    const boards::BoardSpec& spec = boardSpec(data[0] & 3);
    std::vector<std::uint64_t> first;
    for (int play = 0; play < 2; ++play) {
        Play p(spec, data[0]);
        Reader in(script);
        p.run(in);
        if (play == 0) first = p.trace();
        else if (p.trace() != first) fail(Target, "the same script read differently the second time");
    }
    return 0;
}
