/*
 * A line-oriented command debugger over a Session. debug() prints a prompt, reads a line and hands
 * it to Debugger::execute, which looks up the first word in the Commands table, checks the operand
 * count and calls the entry's member-function pointer. The commands drive the simulator through
 * the Session's step, stepOver, runToReturn and run, change breakpoints, registers or memory, and
 * print to out_. A CheckError from any command is printed as "? message" and the loop goes on. An
 * empty line repeats the last repeatable command, which is kept in repeatable_, and the loop ends
 * on quit or at the end of the input.
 */
#include "as85sim/debugger.h"

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "as85sim/addresses.h"
#include "as85sim/checks.h"
#include "as85sim/numbers.h"
#include "sim/opcodes.h"

namespace as85sim {

namespace {

constexpr int ListBefore = 3;  // instructions shown before PC by list
constexpr int ListAfter = 6;
// The longest instruction in bytes, which bounds how far back listStart searches: ListBefore
// instructions of this length, nine bytes.
constexpr int LongestInstruction = 3;
constexpr int StackWords = 8;  // words shown by stack
// The column where the help texts start, and where their continuation lines are indented to.
constexpr std::size_t HelpColumn = 23;

using Words = std::vector<std::string>;

// Splits a line on whitespace; a blank line gives an empty vector.
Words words(const std::string& line) {
    std::istringstream in(line);
    Words result;
    for (std::string word; in >> word;) result.push_back(word);
    return result;
}

// Where to start disassembling so that PC comes out as an instruction with
// up to ListBefore instructions before it. Bytes do not tell where
// instructions begin; of the starts that land on PC, the one with the most
// instructions before it wins.
std::uint16_t listStart(const Session& session, std::uint16_t pc) {
    const sim::Model model = session.machine.cpu.model;
    const ProgramImage& image = session.image();
    // A listing tells: go back over the statements that end where the next begins.
    if (image.statements.count(pc) != 0) {
        // The walk goes back through the listing's statement starts. A step back is kept only when
        // the earlier statement's length, read from its opcode byte, ends exactly where the
        // current start is, so a gap such as data or an ORG stops it. Example: statements at 0100
        // (3 bytes), 0103 (1 byte) and 0104 with pc 0104 give 0103, then 0100.
        std::uint16_t start = pc;
        auto before = image.statements.find(pc);
        for (int count = 0; count < ListBefore && before != image.statements.begin(); ++count) {
            --before;
            if (*before + sim::instructionLength(model, session.machine.peek(*before)) != start) break;
            start = *before;
        }
        return start;
    }
    // Without a listing, each start from 1 to 9 bytes back is decoded forward. A start counts only
    // when it lands exactly on pc after at most ListBefore instructions. Since back grows, the >=
    // hands ties to the start furthest back. When no start lands on pc, the listing starts at pc
    // itself.
    std::uint16_t best = pc;
    int bestCount = 0;
    for (int back = 1; back <= ListBefore * LongestInstruction; ++back) {
        auto at = static_cast<std::uint16_t>(pc - back);
        int count = 0;
        // Decoding stops after ListBefore+1 instructions; a start that needs that many to reach pc
        // is then rejected by the count <= ListBefore test.
        while (at != pc && count < ListBefore + 1) {
            int length = sim::instructionLength(model, session.machine.peek(at));
            // This instruction would run past pc, so this start reaches pc only in the middle of
            // an instruction and is abandoned.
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
    explicit Debugger(Session& session, std::ostream& out) : session_(session), out_(out) {}

    // false when the user asked to quit.
    bool execute(const std::string& line);

private:
    struct Command {
        const char* names;     // the short name first, then the long one, blank-separated
        const char* operands;  // as help shows them
        std::size_t least;     // operands taken
        std::size_t most;
        bool repeatable;  // an empty line runs it again
        void (Debugger::*run)(const Words& args);
        const char* help;  // a line end starts a continuation line
    };
    // The array's size must equal the number of entries in the table; find() and help walk it in
    // table order.
    static const std::array<Command, 18> Commands;
    static const Command* find(const std::string& name);

    void help(const Words& args);
    void step(const Words& args);
    void next(const Words& args);
    void finish(const Words& args);
    void proceed(const Words& args);
    void setBreak(const Words& args);
    void deleteBreak(const Words& args);
    void regs(const Words& args);
    void set(const Words& args);
    void mem(const Words& args);
    void list(const Words& args);
    void stack(const Words& args);
    void irq(const Words& args);
    void trace(const Words& args);
    void reset(const Words& args);
    void restart(const Words& args);
    void quit(const Words& args);

    std::uint16_t address(const std::string& text) const;
    std::string instructionLine(std::uint16_t at) const;
    void showState();
    void report(sim::Ending ending);
    std::string named(std::uint16_t at) const;

    Session& session_;
    std::ostream& out_;
    std::string repeatable_;  // the last step or next, for an empty line
    bool quit_ = false;
};

// The table's order is the order help prints; the "?" entry has an empty help text, so help skips
// it while find still matches it.
const std::array<Debugger::Command, 18> Debugger::Commands = {{
    {"h help",     "",              0, 0, false, &Debugger::help,        "list the commands"},
    {"? ?",        "",              0, 0, false, &Debugger::help,        ""},
    {"s step",     "[N]",           0, 1, true,  &Debugger::step,        "execute N instructions (default 1), showing each"},
    {"n next",     "",              0, 0, true,  &Debugger::next,        "step over a call: a CALL, RST or RSTV that is made\nruns until it returns"},
    {"f finish",   "",              0, 0, false, &Debugger::finish,      "run until the routine PC is in returns"},
    {"c continue", "",              0, 0, false, &Debugger::proceed,     "run until HLT, a breakpoint or the cycle limit"},
    {"b break",    "[ADDR]",        0, 1, false, &Debugger::setBreak,    "set a breakpoint; alone, list them"},
    {"d delete",   "ADDR",          1, 1, false, &Debugger::deleteBreak, "remove a breakpoint"},
    {"r regs",     "",              0, 0, false, &Debugger::regs,        "show the registers, flags and counts"},
    {"set set",    "Q=V[,V...]",    1, 1, false, &Debugger::set,         "set a register, pair, flag or memory, as --set does"},
    {"m mem",      "ADDR [ADDR]",   1, 2, false, &Debugger::mem,         "show memory: 16 bytes, or up to the second address"},
    {"l list",     "[ADDR]",        0, 1, false, &Debugger::list,        "disassemble around PC, or from ADDR"},
    {"k stack",    "[N]",           0, 1, false, &Debugger::stack,       "show N words from SP up (default 8), return\naddresses with their call"},
    {"irq irq",    "LINE",          1, 1, false, &Debugger::irq,         "raise an interrupt now: TRAP, RST7.5, RST6.5, RST5.5,\nRST0 to RST7 (INTR)"},
    {"t trace",    "on|off",        1, 1, false, &Debugger::trace,       "show each instruction during continue, next and finish"},
    {"reset reset", "",             0, 0, false, &Debugger::reset,       "reset the processor: PC at the start, memory kept (a board: RESET)"},
    {"restart restart", "",         0, 0, false, &Debugger::restart,     "load the program again and start over; breakpoints stay"},
    {"q quit",     "",              0, 0, false, &Debugger::quit,        "leave the debugger"},
}};

// The names are split again on each call. The first entry that has the name as either its short or
// its long form wins, and nullptr means the name is unknown.
const Debugger::Command* Debugger::find(const std::string& name) {
    for (const Command& command : Commands) {
        const Words names = words(command.names);
        if (std::find(names.begin(), names.end(), name) != names.end()) return &command;
    }
    return nullptr;
}

bool Debugger::execute(const std::string& line) {
    Words args = words(line);
    if (args.empty()) {
        // An empty line does nothing until a repeatable command has run.
        if (repeatable_.empty()) return true;
        args = words(repeatable_);
    }
    const Command* command = find(args[0]);
    if (command == nullptr) throw CheckError("unknown command '" + args[0] + "' (help lists the commands)");
    // args holds at least one word here, so size() - 1 cannot wrap.
    if (args.size() - 1 < command->least || args.size() - 1 > command->most) {
        throw CheckError("wrong number of operands for " + args[0] + " (help lists the commands)");
    }
    (this->*command->run)(args);
    // The repeat is recorded only after the command returns: a command that throws leaves the
    // earlier one in place. The operands are kept, so "s 5" followed by an empty line steps five
    // more.
    if (command->repeatable) {
        repeatable_.clear();
        for (const std::string& word : args) repeatable_ += word + " ";
    }
    return !quit_;
}

// Each command with its operands, then its help; the addresses' grammar last.
void Debugger::help(const Words&) {
    out_ << "Commands (an empty line repeats step or next):\n";
    for (const Command& command : Commands) {
        if (command.help[0] == '\0') continue;
        const Words names = words(command.names);
        std::string head = "  " + names[0];
        // Entries whose two names are the same, like set, are shown with one name.
        if (names[1] != names[0]) head += ", " + names[1];
        if (command.operands[0] != '\0') head += std::string(" ") + command.operands;
        // The head is padded to HelpColumn, and a longer head still gets one space. Example: "  m,
        // mem ADDR [ADDR]" is 20 characters and is padded to 23.
        head.resize(std::max(head.size() + 1, HelpColumn), ' ');
        std::istringstream lines(command.help);
        // Each help line after a '\n' is printed under a blank head HelpColumn wide, so it lines
        // up with the first.
        for (std::string text; std::getline(lines, text); head = std::string(HelpColumn, ' ')) {
            out_ << head << text << '\n';
        }
    }
    out_ << "ADDR is a number (0FF00H, 10. for ten), a label of the listing or $ for PC,\n"
            "or a sum of them with + and -: TABLE+2, $-3.\n";
}

std::uint16_t Debugger::address(const std::string& text) const {
    // Labels come from the listing's symbols, and $ reads the current PC.
    std::optional<std::uint16_t> value = readAddress(text, session_.image().symbols, session_.machine.cpu.pc);
    if (!value) {
        throw CheckError("'" + text + "' is not an address: a number (0FF00H), a label of the listing, $ for PC, "
                         "or a sum of them with + and -");
    }
    return *value;
}

std::string Debugger::named(std::uint16_t at) const {
    // labelAt gives an empty string when no label names the address, and then only the hex is
    // shown.
    const std::string& label = session_.labelAt(at);
    return hex4(at) + (label.empty() ? "" : " (" + label + ")");
}

std::string Debugger::instructionLine(std::uint16_t at) const {
    std::string bytes = session_.bytesText(at);
    // The bytes are cut or padded to exactly eight characters, so the instruction texts line up in
    // a column.
    bytes.resize(8, ' ');
    return hex4(at) + "  " + bytes + "  " + session_.instructionText(at);
}

// The state after a command, as regs shows it.
void Debugger::showState() {
    const sim::Cpu& cpu = session_.machine.cpu;
    out_ << "PC=" << hex4(cpu.pc) << ' ' << session_.registers() << '\n';
}

void Debugger::report(sim::Ending ending) {
    const sim::Cpu& cpu = session_.machine.cpu;
    switch (ending) {
        case sim::Ending::Halted:
            out_ << (cpu.ie ? "halted; no interrupt is still to come\n" : "halted with interrupts disabled\n");
            break;
        case sim::Ending::CpmExit: out_ << "the program returned to CP/M\n"; break;
        case sim::Ending::Breakpoint: out_ << "breakpoint\n"; break;
        case sim::Ending::Idle: out_ << "the keys are pressed and the board has been quiet since\n"; break;
        // Reaching the cycle limit returns without showing the next instruction.
        case sim::Ending::Budget:
            out_ << "cycle limit of " << session_.settings().maxCycles << " T-states reached\n";
            return;
        // A return or a completed step prints no reason, only the next instruction below.
        case sim::Ending::Returned:
        case sim::Ending::Stepped: break;
    }
    // In HLT the processor is at the HLT, though PC has moved past it.
    const std::uint16_t at = session_.simulator.shownPc();
    out_ << (cpu.halted ? "halted  " : "next  ") << instructionLine(at) << '\n';
}

void Debugger::step(const Words& args) {
    std::uint64_t count = 1;
    if (args.size() == 2) {
        // Any count from 1 up to UINT64_MAX is taken; zero or a value that is not a number is
        // refused.
        std::optional<std::uint64_t> n = readCount(args[1], UINT64_MAX);
        if (!n || *n == 0) throw CheckError("step takes a decimal count above 0, not '" + args[1] + "'");
        count = *n;
    }
    // Every instruction stepped is shown, with the state after it.
    const bool wasTracing = session_.tracing();
    // Tracing is forced on for the step and restored afterwards, so the user's trace on or off
    // setting outlives the step.
    session_.setTrace(true);
    const sim::Ending ending = session_.step(count);
    session_.setTrace(wasTracing);
    report(ending);
}

void Debugger::next(const Words&) {
    // next, finish and continue each run, print the registers the way regs does, and then give the
    // reason they stopped.
    const sim::Ending ending = session_.stepOver();
    showState();
    report(ending);
}

void Debugger::finish(const Words&) {
    const sim::Ending ending = session_.runToReturn();
    showState();
    report(ending);
}

void Debugger::proceed(const Words&) {
    const sim::Ending ending = session_.run();
    showState();
    report(ending);
}

void Debugger::setBreak(const Words& args) {
    if (args.size() == 2) {
        std::uint16_t at = address(args[1]);
        session_.breakpoints.set(at);
        out_ << "breakpoint at " << named(at) << '\n';
        return;
    }
    bool any = false;
    // Breakpoints are looked up one address at a time, so the list comes out in ascending order.
    // The 32-bit counter lets the loop end after FFFF.
    for (std::uint32_t at = 0; at < sim::MemorySize; ++at) {
        if (!session_.breakpoints.has(static_cast<std::uint16_t>(at))) continue;
        out_ << "breakpoint at " << named(static_cast<std::uint16_t>(at)) << '\n';
        any = true;
    }
    if (!any) out_ << "no breakpoints\n";
}

void Debugger::deleteBreak(const Words& args) {
    std::uint16_t at = address(args[1]);
    // Deleting an address that has no breakpoint is refused rather than ignored.
    if (!session_.breakpoints.has(at)) throw CheckError("no breakpoint at " + hex4(at));
    session_.breakpoints.clear(at);
    out_ << "breakpoint at " << hex4(at) << " removed\n";
}

void Debugger::regs(const Words&) {
    const sim::Machine& machine = session_.machine;
    showState();
    out_ << machine.instructions << " instructions, " << machine.tStates << " T-states; interrupts "
         << (machine.cpu.ie ? "enabled" : "disabled") << (machine.cpu.halted ? "; halted" : "") << '\n';
}

void Debugger::set(const Words& args) {
    // The setting is parsed with the listing's labels, applied through the checked-state view of
    // the session, and then echoed as the value read back.
    Check setting = parseSetting(args[1], session_.image().symbols);
    CheckedState state = checkedState(session_);
    applySetting(setting, state);
    out_ << currentValue(setting, state) << '\n';
}

void Debugger::mem(const Words& args) {
    const std::uint16_t first = address(args[1]);
    // Sixteen bytes, or up to the top of memory.
    const std::uint16_t last = args.size() == 3 ? address(args[2]) : static_cast<std::uint16_t>(std::min(first + 15, 0xFFFF));
    // An end equal to the start shows a single byte.
    if (last < first) throw CheckError("the range ends below its start");
    out_ << hexDump(session_.machine, first, last);
}

// Ten instructions: from a few before the one the processor is at, or
// from an address.
void Debugger::list(const Words& args) {
    // When halted, shownPc is the HLT itself, so the "> " marker stays on it.
    const std::uint16_t here = session_.simulator.shownPc();
    std::uint16_t at = args.size() == 2 ? address(args[1]) : listStart(session_, here);
    // ListBefore + 1 + ListAfter is ten lines, and addresses wrap from FFFF to 0000. When listing
    // from an ADDR that never lands on PC, no line gets the marker.
    for (int shown = 0; shown < ListBefore + 1 + ListAfter; ++shown) {
        out_ << (at == here ? "> " : "  ") << instructionLine(at) << '\n';
        at = static_cast<std::uint16_t>(at + sim::instructionLength(session_.machine.cpu.model, session_.machine.peek(at)));
    }
}

// Words from SP up; one that points just after a call is shown as the
// return address of that call.
void Debugger::stack(const Words& args) {
    std::uint64_t count = StackWords;
    if (args.size() == 2) {
        // The count is capped at MemorySize / 2 words, a full turn around memory.
        std::optional<std::uint64_t> n = readCount(args[1], sim::MemorySize / 2);
        if (!n || *n == 0) throw CheckError("stack takes a decimal count from 1 to 32768, not '" + args[1] + "'");
        count = *n;
    }
    const sim::Machine& machine = session_.machine;
    auto at = machine.cpu.sp;
    for (std::uint64_t shown = 0; shown < count; ++shown, at = static_cast<std::uint16_t>(at + 2)) {
        // Each word is read low byte first: bytes 34 12 at SP give 1234. The address wraps past
        // FFFF.
        const auto word = static_cast<std::uint16_t>(machine.peek(at) | machine.peek(static_cast<std::uint16_t>(at + 1)) << 8);
        out_ << (shown == 0 ? "SP> " : "    ") << hex4(at) << "  " << hex4(word);
        if (std::optional<std::uint16_t> call = session_.simulator.callEndingAt(word)) {
            out_ << "  return address of " << hex4(*call) << "  " << session_.instructionText(*call);
        }
        out_ << '\n';
    }
}

void Debugger::irq(const Words& args) {
    std::optional<sim::Interrupt> interrupt = interruptNamed(args[1]);
    if (!interrupt) throw CheckError("irq takes TRAP, RST7.5, RST6.5, RST5.5 or RST0 to RST7, not '" + args[1] + "'");
    // The 8080 has only the INTR line, so any other interrupt is refused before it is raised.
    if (session_.machine.cpu.model == sim::Model::I8080 && interrupt->line != sim::Line::Intr) {
        throw CheckError("the 8080 has only INTR (RST0 to RST7)");
    }
    session_.simulator.raise(*interrupt);
    out_ << nameOf(*interrupt) << " raised\n";
}

void Debugger::trace(const Words& args) {
    if (args[1] != "on" && args[1] != "off") throw CheckError("trace takes on or off");
    session_.setTrace(args[1] == "on");
    out_ << "trace " << args[1] << '\n';
}

void Debugger::reset(const Words&) {
    // resetBoard is set only when a board surrounds the program; without a board, only the
    // processor is reset.
    if (session_.resetBoard) {
        session_.resetBoard();
        out_ << "RESET pressed\n";
    } else {
        session_.simulator.resetProcessor();
        out_ << "processor reset\n";
    }
    // Reporting a step shows the instruction where execution now resumes.
    report(sim::Ending::Stepped);
}

void Debugger::restart(const Words&) {
    session_.restart();
    out_ << "program loaded again\n";
    report(sim::Ending::Stepped);
}

void Debugger::quit(const Words&) { quit_ = true; }

}  // namespace

void debug(Session& session, std::istream& in, std::ostream& out) {
    Debugger debugger(session, out);
    // The session's trace and log go to the same stream as the prompts.
    session.setLog(out);
    out << "as85sim debugger; help lists the commands\n";
    debugger.execute("l");
    for (;;) {
        out << "(as85sim) " << std::flush;
        std::string line;
        // At the end of the input, a line end is printed after the pending prompt before the
        // session returns.
        if (!std::getline(in, line)) {
            out << '\n';
            return;
        }
        // A trailing carriage return from CRLF input is removed, so command names and operands
        // still match.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        try {
            if (!debugger.execute(line)) return;
        } catch (const CheckError& error) {
            out << "? " << error.what() << '\n';
        }
    }
}

}  // namespace as85sim
