#include "as85sim/session.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>

#include "as85sim/numbers.h"
#include "sim/disassembler.h"
#include "sim/opcodes.h"

namespace as85sim {

namespace {

constexpr std::uint8_t UnconnectedInput = 0xFF;  // a port nothing drives reads as a floating bus
constexpr std::uint8_t CpmExitPort = 0x00;
constexpr std::uint8_t CpmBdosPort = 0x01;
constexpr std::uint16_t CpmExitStub = 0x0000;
constexpr std::uint16_t CpmBdosStub = 0x0005;
constexpr std::uint8_t BdosReset = 0;
constexpr std::uint8_t BdosPrintCharacter = 2;
constexpr std::uint8_t BdosPrintString = 9;

// The vectors the 8085 jumps to when it takes an interrupt.
constexpr std::uint16_t TrapVector = 0x0024;
constexpr std::uint16_t Rst75Vector = 0x003C;
constexpr std::uint16_t Rst65Vector = 0x0034;
constexpr std::uint16_t Rst55Vector = 0x002C;

std::uint8_t readPort(void* context, std::uint8_t port) { return static_cast<Session*>(context)->input(port); }
void writePort(void* context, std::uint8_t port, std::uint8_t value) {
    static_cast<Session*>(context)->output(port, value);
}
void writeSod(void* context, bool level) { static_cast<Session*>(context)->serialOutput(level); }

std::string tStateColumn(std::uint64_t tStates) {
    char text[24];
    (void)std::snprintf(text, sizeof text, "%10llu", static_cast<unsigned long long>(tStates));
    return text;
}

// An instruction whose word is always an address: JMP, CALL and their
// conditional forms, LDA, STA, LHLD, SHLD. LXI's word may be a number.
bool takesAddress(const sim::OpcodeRow& row) {
    const std::string_view mnemonic = row.mnemonic;
    return row.immediate == sim::Imm16 && row.documentation == sim::Doc && mnemonic != "LXI";
}

// What the interrupt just taken was, from the vector PC now holds.
std::string takenName(std::uint16_t pc) {
    switch (pc) {
        case TrapVector: return "TRAP";
        case Rst75Vector: return "RST 7.5";
        case Rst65Vector: return "RST 6.5";
        case Rst55Vector: return "RST 5.5";
        default: return "INTR, RST " + std::to_string(pc / 8);
    }
}

std::uint8_t& registerNamed(sim::Cpu& cpu, char name) {
    switch (name) {
        case 'A': return cpu.a;
        case 'B': return cpu.b;
        case 'C': return cpu.c;
        case 'D': return cpu.d;
        case 'E': return cpu.e;
        case 'H': return cpu.h;
        case 'L': return cpu.l;
        default: return cpu.f;
    }
}

}  // namespace

std::string hexDump(const sim::Machine& machine, std::uint16_t first, std::uint16_t last) {
    std::string text;
    for (std::uint32_t line = first; line <= last; line += 16) {
        std::string bytes;
        std::string characters;
        for (std::uint32_t at = line; at < line + 16 && at <= last; ++at) {
            std::uint8_t value = machine.peek(static_cast<std::uint16_t>(at));
            bytes += at - line == 8 ? "  " : " ";
            bytes += hex2(value);
            characters += value >= 0x20 && value < 0x7F ? static_cast<char>(value) : '.';
        }
        bytes.resize(16 * 3 + 1, ' ');
        text.append(hex4(static_cast<std::uint16_t>(line))).append(" ").append(bytes).append("  ");
        text.append(characters).append("\n");
    }
    return text;
}

std::optional<Interrupt> interruptNamed(const std::string& name) {
    std::string key;
    for (char c : name) {
        if (c != ' ') key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (key == "TRAP") return Interrupt{Line::Trap, 0, 0};
    if (key == "RST7.5") return Interrupt{Line::Rst75, 0, 0};
    if (key == "RST6.5") return Interrupt{Line::Rst65, 0, 0};
    if (key == "RST5.5") return Interrupt{Line::Rst55, 0, 0};
    if (key.size() == 4 && key.rfind("RST", 0) == 0 && key[3] >= '0' && key[3] <= '7') {
        return Interrupt{Line::Intr, static_cast<std::uint8_t>(key[3] - '0'), 0};
    }
    return std::nullopt;
}

std::string nameOf(const Interrupt& interrupt) {
    switch (interrupt.line) {
        case Line::Trap: return "TRAP";
        case Line::Rst75: return "RST7.5";
        case Line::Rst65: return "RST6.5";
        case Line::Rst55: return "RST5.5";
        case Line::Intr: break;
    }
    return "RST" + std::to_string(interrupt.rst);
}

CheckedState checkedState(Session& session) {
    sim::Machine& machine = session.machine;
    auto registerOf = [&machine](const std::string& name) -> std::uint8_t& { return registerNamed(machine.cpu, name[0]); };
    auto flagBit = [](const std::string& name) -> std::uint8_t {
        if (name == "S") return sim::FlagS;
        if (name == "Z") return sim::FlagZ;
        if (name == "AC") return sim::FlagAC;
        if (name == "P") return sim::FlagP;
        return sim::FlagCY;
    };
    // The 8080's F has bits that always read the same, whatever is set.
    auto fixF = [&machine]() {
        if (machine.cpu.model == sim::Model::I8080) {
            machine.cpu.f = static_cast<std::uint8_t>((machine.cpu.f | sim::Flags8080One) & ~sim::Flags8080Zero);
        }
    };
    CheckedState state;
    state.read = [&machine, registerOf, flagBit](const Target& target, std::uint16_t offset) -> std::uint64_t {
        sim::Cpu& cpu = machine.cpu;
        switch (target.kind) {
            case Quantity::Register: return registerOf(target.name);
            case Quantity::Pair:
                if (target.name == "BC") return cpu.bc();
                if (target.name == "DE") return cpu.de();
                if (target.name == "HL") return cpu.hl();
                if (target.name == "SP") return cpu.sp;
                if (target.name == "PC") return cpu.pc;
                return cpu.psw();
            case Quantity::Flag: return (cpu.f & flagBit(target.name)) != 0 ? 1 : 0;
            case Quantity::Memory: return machine.peek(static_cast<std::uint16_t>(target.address + offset));
            case Quantity::Cycles: return machine.tStates;
            case Quantity::Instructions: return machine.instructions;
        }
        return 0;
    };
    state.write = [&machine, registerOf, flagBit, fixF](const Target& target, std::uint16_t offset,
                                                        std::uint64_t value) {
        sim::Cpu& cpu = machine.cpu;
        auto word = static_cast<std::uint16_t>(value);
        auto byte = static_cast<std::uint8_t>(value);
        switch (target.kind) {
            case Quantity::Register: registerOf(target.name) = byte; break;
            case Quantity::Pair:
                if (target.name == "BC") cpu.setBc(word);
                if (target.name == "DE") cpu.setDe(word);
                if (target.name == "HL") cpu.setHl(word);
                if (target.name == "SP") cpu.sp = word;
                if (target.name == "PC") cpu.pc = word;
                if (target.name == "AF") {
                    cpu.a = static_cast<std::uint8_t>(word >> 8);
                    cpu.f = static_cast<std::uint8_t>(word);
                }
                break;
            case Quantity::Flag:
                cpu.f = static_cast<std::uint8_t>(value != 0 ? cpu.f | flagBit(target.name) : cpu.f & ~flagBit(target.name));
                break;
            case Quantity::Memory: machine.poke(static_cast<std::uint16_t>(target.address + offset), byte); break;
            case Quantity::Cycles:
            case Quantity::Instructions: break;
        }
        fixF();
    };
    return state;
}

Session::Session(const ProgramImage& image, const SessionSettings& settings, std::ostream& log,
                 std::ostream& console, std::ostream& err)
    : machine(settings.model), image_(image), settings_(settings), log_(&log), console_(console), err_(err),
      trace_(settings.trace) {
    machine.load(0, image.memory);
    if (settings_.cpm) {
        machine.load(0, CpmStubs);
        machine.cpu.pc = CpmProgramStart;
    }
    machine.setPorts(readPort, writePort, this);
    machine.setSerialOutput(writeSod, this);
    std::stable_sort(settings_.interrupts.begin(), settings_.interrupts.end(),
                     [](const Interrupt& x, const Interrupt& y) { return x.at < y.at; });
}

const std::string& Session::labelAt(std::uint16_t address) const {
    static const std::string none;
    auto label = image_.labels.find(address);
    return label == image_.labels.end() ? none : label->second;
}

std::string Session::bytesText(std::uint16_t address) const {
    std::string text;
    std::uint8_t length = sim::instructionLength(machine.cpu.model, machine.peek(address));
    for (std::uint8_t i = 0; i < length; ++i) {
        if (i > 0) text += ' ';
        text += hex2(machine.peek(static_cast<std::uint16_t>(address + i)));
    }
    return text;
}

std::string Session::instructionText(std::uint16_t address) const {
    const sim::OpcodeRow& row = sim::opcodeRow(machine.cpu.model, machine.peek(address));
    std::string text = sim::disassembleAt(machine, address).text;
    if (takesAddress(row)) {
        auto target = static_cast<std::uint16_t>(machine.peek(static_cast<std::uint16_t>(address + 2)) << 8 |
                                                  machine.peek(static_cast<std::uint16_t>(address + 1)));
        if (const std::string& label = labelAt(target); !label.empty()) text = std::string(row.mnemonic) + " " + label;
    }
    const std::string& label = labelAt(address);
    return label.empty() ? text : label + ": " + text;
}

std::string Session::registers() const {
    const sim::Cpu& cpu = machine.cpu;
    return "A=" + hex2(cpu.a) + " BC=" + hex4(cpu.bc()) + " DE=" + hex4(cpu.de()) + " HL=" + hex4(cpu.hl()) +
           " SP=" + hex4(cpu.sp) + " " + sim::flagLetters(cpu).text;
}

void Session::raise(const Interrupt& interrupt) {
    switch (interrupt.line) {
        case Line::Trap: machine.trap(); break;
        case Line::Rst75: machine.rst75(); break;
        case Line::Rst65: machine.setRst65(true); break;
        case Line::Rst55: machine.setRst55(true); break;
        case Line::Intr: machine.setIntr(true, static_cast<std::uint8_t>(0xC7 | interrupt.rst << 3)); break;
    }
}

void Session::raiseDue() {
    while (nextInterrupt_ < settings_.interrupts.size() &&
           settings_.interrupts[nextInterrupt_].at <= machine.tStates) {
        raise(settings_.interrupts[nextInterrupt_++]);
    }
}

// The level lines (6.5, 5.5, INTR) are held by the device until the
// processor acknowledges them; here the acknowledgement drops them.
void Session::lowerTakenLevel() {
    std::uint16_t pc = machine.cpu.pc;
    if (pc == Rst65Vector) machine.setRst65(false);
    if (pc == Rst55Vector) machine.setRst55(false);
    if (machine.cpu.intr && pc == (machine.cpu.intrOpcode & 0x38)) machine.setIntr(false);
}

std::uint8_t Session::input(std::uint8_t port) {
    auto list = settings_.inputs.find(port);
    if (list == settings_.inputs.end()) return UnconnectedInput;
    std::size_t& read = inputRead_[port];
    return read < list->second.size() ? list->second[read++] : UnconnectedInput;
}

void Session::output(std::uint8_t port, std::uint8_t value) {
    if (settings_.cpm && stepPc_ == CpmExitStub && port == CpmExitPort) {
        cpmExit_ = true;
        return;
    }
    if (settings_.cpm && stepPc_ == CpmBdosStub && port == CpmBdosPort) {
        bdos();
        return;
    }
    events_ += tStateColumn(machine.tStates) + "  OUT " + hex2(port) + ": " + hex2(value) + "\n";
}

// SIM writes SOD whenever its bit 6 is set; only a change is news.
void Session::serialOutput(bool level) {
    if (level == sodLevel_) return;
    sodLevel_ = level;
    events_ += tStateColumn(machine.tStates) + "  SOD " + (level ? "1" : "0") + "\n";
}

// The two functions the diagnostics and most small CP/M programs use; any
// other is ignored, with one warning per function.
void Session::bdos() {
    const sim::Cpu& cpu = machine.cpu;
    switch (cpu.c) {
        case BdosPrintCharacter:
            print(static_cast<char>(cpu.e));
            return;
        case BdosPrintString:
            // Up to '$'; a string without one ends where it would wrap around.
            for (std::uint32_t at = cpu.de(); at < sim::MemorySize && machine.peek(static_cast<std::uint16_t>(at)) != '$';
                 ++at) {
                print(static_cast<char>(machine.peek(static_cast<std::uint16_t>(at))));
            }
            return;
        case BdosReset:
            cpmExit_ = true;
            return;
        default:
            if (!bdosWarned_[cpu.c]) {
                err_ << "as85sim: BDOS function " << static_cast<unsigned>(cpu.c)
                     << " is not served (only 0, 2 and 9 are); it does nothing\n";
                bdosWarned_[cpu.c] = true;
            }
    }
}

void Session::print(char c) {
    console_.put(c);
    consoleMidLine_ = c != '\n';
}

void Session::flushEvents() {
    *log_ << events_;
    events_.clear();
}

// Without a trace, CP/M's stubs, a held level line or a count to keep, the
// machine runs by itself up to the next interrupt's T-state or the limit.
std::optional<Ending> Session::runFree() {
    for (;;) {
        raiseDue();
        const sim::Cpu& cpu = machine.cpu;
        if (trace_ || settings_.cpm || cpu.rst65 || cpu.rst55 || cpu.intr) return std::nullopt;
        if (machine.tStates >= settings_.maxCycles) return Ending::CycleLimit;
        std::uint64_t until = settings_.maxCycles;
        if (nextInterrupt_ < settings_.interrupts.size()) {
            until = std::min(until, settings_.interrupts[nextInterrupt_].at);
        }
        // An interrupt due now is raised; the budget then runs to the next.
        std::uint64_t budget = until > machine.tStates ? until - machine.tStates : 1;
        sim::Stop stop = machine.run(budget, &breakpoints);
        flushEvents();
        switch (stop) {
            case sim::Stop::Breakpoint: return Ending::Breakpoint;
            case sim::Stop::Halted:
                if (nextInterrupt_ == settings_.interrupts.size()) return Ending::Halted;
                machine.tStates = std::max(machine.tStates, settings_.interrupts[nextInterrupt_].at);
                break;
            case sim::Stop::Budget:
            case sim::Stop::Requested: break;
        }
    }
}

Ending Session::run(std::uint64_t instructionLimit, std::optional<std::uint16_t> returnTo, std::uint16_t returnSp) {
    if (instructionLimit == UINT64_MAX && !returnTo) {
        if (std::optional<Ending> ending = runFree()) return *ending;
    }
    bool first = true;
    for (;;) {
        raiseDue();
        const sim::Cpu& cpu = machine.cpu;
        // A halted processor is not at the instruction after its HLT yet.
        if (!first && !cpu.halted && breakpoints.has(cpu.pc)) return Ending::Breakpoint;
        if (!first && returnTo && cpu.pc == *returnTo && cpu.sp >= returnSp) return Ending::Returned;
        if (instructionLimit == 0) return Ending::Stepped;
        if (machine.tStates >= settings_.maxCycles) return Ending::CycleLimit;
        first = false;
        stepPc_ = cpu.pc;
        // Taken before the step: the instruction may write over itself.
        std::string bytes = trace_ ? bytesText(stepPc_) : std::string();
        std::string text = trace_ ? instructionText(stepPc_) : std::string();
        sim::Event event = machine.step();
        if (event == sim::Event::Halted) {
            // Time passes in HLT until the next interrupt that is still to come.
            if (nextInterrupt_ == settings_.interrupts.size()) return Ending::Halted;
            machine.tStates = std::max(machine.tStates, settings_.interrupts[nextInterrupt_].at);
            continue;
        }
        --instructionLimit;
        if (event == sim::Event::Interrupted) {
            if (trace_) {
                *log_ << tStateColumn(machine.tStates) << "  " << hex4(stepPc_) << "  interrupt "
                     << takenName(cpu.pc) << " taken: return address pushed, PC=" << hex4(cpu.pc) << '\n';
            }
            lowerTakenLevel();
            continue;
        }
        if (trace_) {
            bytes.resize(8, ' ');
            *log_ << tStateColumn(machine.tStates) << "  " << hex4(stepPc_) << "  " << bytes << "  " << registers()
                 << "  " << text << '\n';
        }
        flushEvents();
        if (cpmExit_) return Ending::CpmExit;
    }
}

}  // namespace as85sim
