#include "as85sim/debugger.h"

#include <sstream>
#include <string>
#include <vector>

#include "as85sim/checks.h"
#include "as85sim/numbers.h"
#include "sim/opcodes.h"

namespace as85sim {

namespace {

constexpr const char* Help =
    "Commands (an empty line repeats step or next):\n"
    "  s, step [N]          execute N instructions (default 1), showing each\n"
    "  n, next              step over a CALL or RST: run until it returns\n"
    "  c, continue          run until HLT, a breakpoint or the cycle limit\n"
    "  b, break [ADDR]      set a breakpoint at an address or label; alone, list them\n"
    "  d, delete ADDR       remove a breakpoint\n"
    "  r, regs              show the registers, flags and counts\n"
    "  set Q=V[,V...]       set a register, pair, flag or memory, as --set does\n"
    "  m, mem ADDR [ADDR]   show memory: 16 bytes, or up to the second address\n"
    "  l, list [ADDR]       disassemble around PC, or from ADDR\n"
    "  irq LINE             raise an interrupt now: TRAP, RST7.5, RST6.5, RST5.5,\n"
    "                       RST0 to RST7 (INTR)\n"
    "  t, trace on|off      show each instruction during continue and next\n"
    "  q, quit              leave the debugger\n";

constexpr int ListBefore = 3;  // instructions shown before PC by list
constexpr int ListAfter = 6;
constexpr int LongestInstruction = 3;

std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> result;
    for (std::string word; in >> word;) result.push_back(word);
    return result;
}

// Where to start disassembling so that PC comes out as an instruction with
// up to ListBefore instructions before it. Bytes do not tell where
// instructions begin; of the starts that land on PC, the one with the most
// instructions before it wins.
std::uint16_t listStart(const Session& session, const ProgramImage& image, std::uint16_t pc) {
    const sim::Model model = session.machine.cpu.model;
    // A listing tells: go back over the statements that end where the next begins.
    if (image.statements.count(pc) != 0) {
        std::uint16_t start = pc;
        auto before = image.statements.find(pc);
        for (int count = 0; count < ListBefore && before != image.statements.begin(); ++count) {
            --before;
            if (*before + sim::instructionLength(model, session.machine.peek(*before)) != start) break;
            start = *before;
        }
        return start;
    }
    std::uint16_t best = pc;
    int bestCount = 0;
    for (int back = 1; back <= ListBefore * LongestInstruction; ++back) {
        auto at = static_cast<std::uint16_t>(pc - back);
        int count = 0;
        while (at != pc && count < ListBefore + 1) {
            int length = sim::instructionLength(model, session.machine.peek(at));
            if (static_cast<std::uint16_t>(pc - at) < length) break;
            at = static_cast<std::uint16_t>(at + length);
            ++count;
        }
        if (at == pc && count <= ListBefore && count >= bestCount) {
            best = static_cast<std::uint16_t>(pc - back);
            bestCount = count;
        }
    }
    return best;
}

class Debugger {
public:
    Debugger(Session& session, const ProgramImage& image, std::ostream& out)
        : session_(session), image_(image), out_(out) {}

    // false when the user asked to quit.
    bool execute(const std::string& line);

private:
    std::uint16_t address(const std::string& text) const;
    void showNext();
    void report(Ending ending);
    void list(std::uint16_t from, bool aroundPc);

    Session& session_;
    const ProgramImage& image_;
    std::ostream& out_;
    std::string repeatable_;  // the last step or next, for an empty line
};

std::uint16_t Debugger::address(const std::string& text) const {
    std::optional<std::uint32_t> value = readValue(text, 0xFFFF, image_.symbols);
    if (!value) throw CheckError("'" + text + "' is not an address (0FF00H) or a label of the listing");
    return static_cast<std::uint16_t>(*value);
}

void Debugger::showNext() {
    std::uint16_t pc = session_.machine.cpu.pc;
    std::string bytes = session_.bytesText(pc);
    bytes.resize(8, ' ');
    out_ << "next  " << hex4(pc) << "  " << bytes << "  " << session_.instructionText(pc)
         << (session_.machine.cpu.halted ? "  (halted)" : "") << '\n';
}

void Debugger::report(Ending ending) {
    const sim::Cpu& cpu = session_.machine.cpu;
    switch (ending) {
        case Ending::Halted:
            out_ << (cpu.ie ? "halted; no interrupt is still to come\n" : "halted with interrupts disabled\n");
            break;
        case Ending::CpmExit: out_ << "the program returned to CP/M\n"; break;
        case Ending::Breakpoint: out_ << "breakpoint\n"; break;
        case Ending::CycleLimit:
            out_ << "cycle limit of " << session_.settings().maxCycles << " T-states reached\n";
            return;
        case Ending::Returned:
        case Ending::Stepped: break;
    }
    showNext();
}

// Ten instructions: from a few before PC, or from an address.
void Debugger::list(std::uint16_t from, bool aroundPc) {
    std::uint16_t pc = session_.machine.cpu.pc;
    std::uint16_t at = aroundPc ? listStart(session_, image_, pc) : from;
    for (int shown = 0; shown < ListBefore + 1 + ListAfter; ++shown) {
        std::string bytes = session_.bytesText(at);
        bytes.resize(8, ' ');
        out_ << (at == pc ? "> " : "  ") << hex4(at) << "  " << bytes << "  " << session_.instructionText(at) << '\n';
        at = static_cast<std::uint16_t>(at + sim::instructionLength(session_.machine.cpu.model, session_.machine.peek(at)));
    }
}

bool Debugger::execute(const std::string& line) {
    std::vector<std::string> args = words(line);
    if (args.empty()) {
        if (repeatable_.empty()) return true;
        args = words(repeatable_);
    }
    const std::string& command = args[0];
    sim::Machine& machine = session_.machine;
    auto wantArgs = [&](std::size_t least, std::size_t most) {
        if (args.size() - 1 < least || args.size() - 1 > most) {
            throw CheckError("wrong number of operands for " + command + " (help lists the commands)");
        }
    };
    if (command == "help" || command == "h" || command == "?") {
        wantArgs(0, 0);
        out_ << Help;
    } else if (command == "s" || command == "step") {
        wantArgs(0, 1);
        std::uint64_t count = 1;
        if (args.size() == 2) {
            std::optional<std::uint64_t> n = readCount(args[1], UINT64_MAX);
            if (!n || *n == 0) throw CheckError("step takes a decimal count above 0, not '" + args[1] + "'");
            count = *n;
        }
        bool wasTracing = session_.tracing();
        session_.setTrace(true);
        Ending ending = session_.run(count);
        session_.setTrace(wasTracing);
        report(ending);
        repeatable_ = line.empty() ? repeatable_ : line;
    } else if (command == "n" || command == "next") {
        wantArgs(0, 0);
        const sim::Cpu& cpu = machine.cpu;
        const sim::OpcodeRow& row = sim::opcodeRow(cpu.model, machine.peek(cpu.pc));
        std::string mnemonic = row.mnemonic;
        bool isCall = (mnemonic[0] == 'C' && row.immediate == sim::Imm16) || mnemonic == "RST";
        bool wasTracing = session_.tracing();
        session_.setTrace(true);
        Ending ending = session_.run(1);
        session_.setTrace(wasTracing);
        if (isCall && ending == Ending::Stepped) {
            // The return address is on the stack now, if the call was made.
            auto returnTo = static_cast<std::uint16_t>(machine.peek(cpu.sp) | machine.peek(static_cast<std::uint16_t>(cpu.sp + 1)) << 8);
            if (cpu.pc != returnTo) ending = session_.run(UINT64_MAX, returnTo, static_cast<std::uint16_t>(cpu.sp + 2));
        }
        report(ending);
        repeatable_ = "next";
    } else if (command == "c" || command == "continue") {
        wantArgs(0, 0);
        report(session_.run());
    } else if (command == "b" || command == "break") {
        wantArgs(0, 1);
        if (args.size() == 2) {
            std::uint16_t at = address(args[1]);
            session_.breakpoints.set(at);
            const std::string& label = session_.labelAt(at);
            out_ << "breakpoint at " << hex4(at) << (label.empty() ? "" : " (" + label + ")") << '\n';
        } else {
            bool any = false;
            for (std::uint32_t at = 0; at < sim::MemorySize; ++at) {
                if (!session_.breakpoints.has(static_cast<std::uint16_t>(at))) continue;
                const std::string& label = session_.labelAt(static_cast<std::uint16_t>(at));
                out_ << "breakpoint at " << hex4(static_cast<std::uint16_t>(at)) << (label.empty() ? "" : " (" + label + ")") << '\n';
                any = true;
            }
            if (!any) out_ << "no breakpoints\n";
        }
    } else if (command == "d" || command == "delete") {
        wantArgs(1, 1);
        std::uint16_t at = address(args[1]);
        if (!session_.breakpoints.has(at)) throw CheckError("no breakpoint at " + hex4(at));
        session_.breakpoints.clear(at);
        out_ << "breakpoint at " << hex4(at) << " removed\n";
    } else if (command == "r" || command == "regs") {
        wantArgs(0, 0);
        const sim::Cpu& cpu = machine.cpu;
        out_ << "PC=" << hex4(cpu.pc) << ' ' << session_.registers() << '\n'
             << machine.instructions << " instructions, " << machine.tStates << " T-states; interrupts "
             << (cpu.ie ? "enabled" : "disabled") << (cpu.halted ? "; halted" : "") << '\n';
    } else if (command == "set") {
        wantArgs(1, 1);
        Check setting = parseSetting(args[1], image_.symbols);
        CheckedState state = checkedState(session_);
        applySetting(setting, state);
        out_ << currentValue(setting, state) << '\n';
    } else if (command == "m" || command == "mem") {
        wantArgs(1, 2);
        std::uint16_t first = address(args[1]);
        std::uint16_t last = args.size() == 3 ? address(args[2]) : static_cast<std::uint16_t>(first + 15);
        if (last < first) throw CheckError("the range ends below its start");
        out_ << hexDump(machine, first, last);
    } else if (command == "l" || command == "list") {
        wantArgs(0, 1);
        if (args.size() == 2) {
            list(address(args[1]), false);
        } else {
            list(machine.cpu.pc, true);
        }
    } else if (command == "irq") {
        wantArgs(1, 1);
        std::optional<Interrupt> interrupt = interruptNamed(args[1]);
        if (!interrupt) throw CheckError("irq takes TRAP, RST7.5, RST6.5, RST5.5 or RST0 to RST7, not '" + args[1] + "'");
        if (machine.cpu.model == sim::Model::I8080 && interrupt->line != Line::Intr) {
            throw CheckError("the 8080 has only INTR (RST0 to RST7)");
        }
        session_.raise(*interrupt);
        out_ << nameOf(*interrupt) << " raised\n";
    } else if (command == "t" || command == "trace") {
        wantArgs(1, 1);
        if (args[1] != "on" && args[1] != "off") throw CheckError("trace takes on or off");
        session_.setTrace(args[1] == "on");
        out_ << "trace " << args[1] << '\n';
    } else if (command == "q" || command == "quit") {
        return false;
    } else {
        throw CheckError("unknown command '" + command + "' (help lists the commands)");
    }
    return true;
}

}  // namespace

void debug(Session& session, const ProgramImage& image, std::istream& in, std::ostream& out) {
    Debugger debugger(session, image, out);
    session.setLog(out);
    out << "as85sim debugger; help lists the commands\n";
    debugger.execute("l");
    for (;;) {
        out << "(as85sim) " << std::flush;
        std::string line;
        if (!std::getline(in, line)) {
            out << '\n';
            return;
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        try {
            if (!debugger.execute(line)) return;
        } catch (const CheckError& error) {
            out << "? " << error.what() << '\n';
        }
    }
}

}  // namespace as85sim
