// The session's runs: Machine::run between the events the session keeps
// (the next scheduled interrupt, a breakpoint, the return of a step over),
// one instruction at a time only while a tracer listens.
#include "sim/session.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "sim/opcodes.h"

namespace sim {

namespace {

constexpr Byte CpmExitPort = 0x00;
constexpr Byte CpmBdosPort = 0x01;
// PC once the OUT of each stub has run: the stubs are the only places
// whose OUT ends there.
constexpr Word AfterCpmExitOut = 0x0002;
constexpr Word AfterCpmBdosOut = 0x0007;
constexpr Byte BdosReset = 0;
constexpr Byte BdosPrintCharacter = 2;
constexpr Byte BdosPrintString = 9;

// The vectors of the 8085's own interrupt inputs; INTR's are the RST
// vectors, multiples of 8, so a vector tells the line.
constexpr Word Rst65Vector = 0x0034;
constexpr Word Rst55Vector = 0x002C;

Byte readPort(void* session, Byte port) { return static_cast<Session*>(session)->portInput(port); }
void writePort(void* session, Byte port, Byte value) { static_cast<Session*>(session)->portOutput(port, value); }
void writeSod(void* session, bool level) { static_cast<Session*>(session)->sodOutput(level); }
void acknowledge(void* session, Word vector) { static_cast<Session*>(session)->acknowledged(vector); }

}  // namespace

Session::Session(Model model) : machine(model) {
    machine.setPorts(readPort, writePort, this);
    machine.setSerialOutput(writeSod, this);
    machine.setAcknowledge(acknowledge, this);
}

void Session::load(const std::array<Byte, MemorySize>& image, Word start, bool cpm) {
    image_ = image;
    cpm_ = cpm;
    if (cpm) std::copy(CpmStubs.begin(), CpmStubs.end(), image_.begin());
    start_ = start;
    restart();
}

void Session::restart(Model model) {
    machine.reset(model);
    machine.load(0, image_);
    machine.cpu.pc = start_;
    nextScheduled_ = 0;
    sodLevel_ = false;
    cpmExit_ = false;
    forgetUnfinished();
    ended_ = false;
    raisedRst65_ = raisedRst55_ = raisedIntr_ = false;
}

void Session::resetProcessor() {
    machine.reset();
    machine.cpu.pc = start_;
    nextScheduled_ = 0;
    sodLevel_ = false;
    forgetUnfinished();
}

void Session::schedule(const std::vector<Interrupt>& interrupts) {
    scheduled_ = interrupts;
    std::stable_sort(scheduled_.begin(), scheduled_.end(),
                     [](const Interrupt& x, const Interrupt& y) { return x.at < y.at; });
    nextScheduled_ = 0;
}

void Session::raise(const Interrupt& interrupt) {
    switch (interrupt.line) {
        case Line::Trap: machine.trap(); break;
        case Line::Rst75: machine.rst75(); break;
        case Line::Rst65: machine.setRst65(raisedRst65_ = true); break;
        case Line::Rst55: machine.setRst55(raisedRst55_ = true); break;
        case Line::Intr: machine.setIntr(raisedIntr_ = true, static_cast<Byte>(0xC7 | interrupt.rst << 3)); break;
    }
}

void Session::raiseDue() {
    while (nextScheduled_ < scheduled_.size() && scheduled_[nextScheduled_].at <= machine.tStates) {
        raise(scheduled_[nextScheduled_++]);
    }
}

// The level lines are held until the processor takes them.
void Session::acknowledged(Word vector) {
    if (vector == Rst65Vector && raisedRst65_) machine.setRst65(raisedRst65_ = false);
    else if (vector == Rst55Vector && raisedRst55_) machine.setRst55(raisedRst55_ = false);
    else if (raisedIntr_ && machine.cpu.intr && vector == (machine.cpu.intrOpcode & 0x38)) {
        machine.setIntr(raisedIntr_ = false);
    }
}

void Session::endRun() {
    ended_ = true;
    machine.requestStop();
}

std::uint64_t Session::untilNextEvent(std::uint64_t end) const {
    if (nextScheduled_ < scheduled_.size()) return std::min(end, scheduled_[nextScheduled_].at);
    return end;
}

// In HLT time passes until the next interrupt that is still to come or the
// next event of a chip that may wake the processor; false when neither is.
bool Session::waitInHalt() {
    std::uint64_t next = machine.catchUp();
    if (machine.wakeless()) next = devices::NoEvent;
    if (nextScheduled_ < scheduled_.size()) next = std::min(next, scheduled_[nextScheduled_].at);
    if (next == devices::NoEvent) return false;
    machine.tStates = std::max(machine.tStates, next);
    return true;
}

void Session::portOutput(Byte port, Byte value) {
    if (cpm_ && port == CpmExitPort && machine.cpu.pc == AfterCpmExitOut) {
        cpmExit_ = true;
        machine.requestStop();
        return;
    }
    if (cpm_ && port == CpmBdosPort && machine.cpu.pc == AfterCpmBdosOut) {
        bdos();
        return;
    }
    listener_->output(port, value);
}

// SIM writes SOD whenever its bit 6 is set; only a change is news.
void Session::sodOutput(bool level) {
    if (level == sodLevel_) return;
    sodLevel_ = level;
    listener_->serialOutput(level);
}

// The two functions the diagnostics and most small CP/M programs use, and
// the reset that ends the program; any other does nothing.
void Session::bdos() {
    const Cpu& cpu = machine.cpu;
    switch (cpu.c) {
        case BdosPrintCharacter: listener_->console(static_cast<char>(cpu.e)); return;
        case BdosPrintString:
            // Up to '$'; a string without one ends where it would wrap around.
            for (std::uint32_t at = cpu.de(); at < MemorySize && machine.peek(static_cast<Word>(at)) != '$'; ++at) {
                listener_->console(static_cast<char>(machine.peek(static_cast<Word>(at))));
            }
            return;
        case BdosReset:
            cpmExit_ = true;
            machine.requestStop();
            return;
        default:
            if (!bdosWarned_[cpu.c]) listener_->bdosNotServed(cpu.c);
            bdosWarned_[cpu.c] = true;
    }
}

std::optional<Ending> Session::stepOne(std::uint64_t end) {
    for (;;) {
        raiseDue();
        const Word at = machine.cpu.pc;
        const std::array<Byte, 3> bytes = {machine.peek(at), machine.peek(static_cast<Word>(at + 1)),
                                           machine.peek(static_cast<Word>(at + 2))};
        const Event event = machine.step();
        if (event == Event::Halted) {
            // A chip's events may come forever without waking the processor.
            if (machine.tStates >= end) return Ending::Budget;
            if (waitInHalt()) continue;
            return Ending::Halted;
        }
        if (tracer_ != nullptr) tracer_->instruction(at, bytes, event);
        if (cpmExit_) return Ending::CpmExit;
        if (ended_) return Ending::Idle;
        return std::nullopt;
    }
}

Ending Session::step(std::uint64_t count) {
    cpmExit_ = false;
    forgetUnfinished();
    for (std::uint64_t done = 0; done < count; ++done) {
        if (done > 0 && !machine.cpu.halted && breakpoints.has(machine.cpu.pc)) return Ending::Breakpoint;
        if (std::optional<Ending> ending = stepOne()) return *ending;
    }
    return Ending::Stepped;
}

Ending Session::run(std::uint64_t budget) {
    forgetUnfinished();
    return runUntil(budget, std::nullopt);
}

Ending Session::runUntil(std::uint64_t budget, std::optional<Return> back) {
    cpmExit_ = false;
    const std::uint64_t end = budget > UINT64_MAX - machine.tStates ? UINT64_MAX : machine.tStates + budget;
    // The return address is a breakpoint for the time of the run.
    const bool userStop = back && breakpoints.has(back->to);
    if (back) breakpoints.set(back->to);
    bool mayStop = false;  // a breakpoint where the run starts does not stop it
    Ending ending = Ending::Budget;
    for (;;) {
        raiseDue();
        const Cpu& cpu = machine.cpu;
        // A halted processor is not at the instruction after its HLT yet.
        if (mayStop && !cpu.halted && breakpoints.has(cpu.pc)) {
            if (back && cpu.pc == back->to && cpu.sp >= back->sp) {
                ending = Ending::Returned;
                break;
            }
            // A deeper call back to the same address is not the return.
            if (!back || cpu.pc != back->to || userStop) {
                ending = Ending::Breakpoint;
                break;
            }
        }
        if (machine.tStates >= end) break;
        mayStop = true;
        if (tracer_ != nullptr) {
            if (std::optional<Ending> stop = stepOne(end)) {
                ending = *stop;
                break;
            }
            if (machine.returned()) {
                ending = Ending::Returned;
                break;
            }
            continue;
        }
        // Without breakpoints the machine need not look at PC between instructions.
        const Stop stop = machine.run(untilNextEvent(end) - machine.tStates, breakpoints.empty() ? nullptr : &breakpoints);
        if (cpmExit_) {
            ending = Ending::CpmExit;
            break;
        }
        if (stop == Stop::Returned) {
            ending = Ending::Returned;
            break;
        }
        if (ended_) {
            ending = Ending::Idle;
            break;
        }
        if (stop == Stop::Halted && !waitInHalt()) {
            ending = Ending::Halted;
            break;
        }
    }
    if (back && !userStop) breakpoints.clear(back->to);
    return ending;
}

Ending Session::stepOver(std::uint64_t budget) {
    const Cpu& cpu = machine.cpu;
    const Word pc = cpu.pc;
    const Byte opcode = machine.peek(pc);
    if (cpu.halted || opcodeRow(cpu.model, opcode).flow != Call) return step();
    const Return back = {static_cast<Word>(pc + instructionLength(cpu.model, opcode)), cpu.sp};
    const Ending first = step();
    if (first != Ending::Stepped || (cpu.pc == back.to && cpu.sp == back.sp)) return first;
    // The run below starts at the routine's first instruction, where a run
    // never stops; but the step over began at the call, so a breakpoint
    // there does stop it.
    if (breakpoints.has(cpu.pc)) return Ending::Breakpoint;
    const Ending ending = runUntil(budget, back);
    if (ending == Ending::Budget) unfinishedOver_ = back;
    return ending;
}

Ending Session::runToReturn(std::uint64_t budget) {
    forgetUnfinished();
    return runToReturnAbove(machine.cpu.sp, budget);
}

void Session::forgetUnfinished() {
    unfinishedOver_.reset();
    unfinishedOutSp_.reset();
}

Ending Session::goOn(std::uint64_t budget) {
    if (unfinishedOver_) {
        const Ending ending = runUntil(budget, unfinishedOver_);
        if (ending != Ending::Budget) unfinishedOver_.reset();
        return ending;
    }
    if (unfinishedOutSp_) {
        const Word sp = *unfinishedOutSp_;
        unfinishedOutSp_.reset();
        return runToReturnAbove(sp, budget);
    }
    return run(budget);
}

// The machine watches for the return, so the run goes at its full speed.
Ending Session::runToReturnAbove(Word startSp, std::uint64_t budget) {
    machine.watchReturn(startSp);
    const Ending ending = runUntil(budget, std::nullopt);
    machine.unwatchReturn();
    if (ending == Ending::Budget) unfinishedOutSp_ = startSp;
    return ending;
}

bool Session::setRegister(const char* name, Word value) {
    Cpu& cpu = machine.cpu;
    const auto byte = static_cast<Byte>(value);
    const auto is = [name](const char* other) { return std::strcmp(name, other) == 0; };
    if (is("A")) cpu.a = byte;
    else if (is("F")) cpu.f = fixedFlags(cpu.model, byte);
    else if (is("B")) cpu.b = byte;
    else if (is("C")) cpu.c = byte;
    else if (is("D")) cpu.d = byte;
    else if (is("E")) cpu.e = byte;
    else if (is("H")) cpu.h = byte;
    else if (is("L")) cpu.l = byte;
    else if (is("BC")) cpu.setBc(value);
    else if (is("DE")) cpu.setDe(value);
    else if (is("HL")) cpu.setHl(value);
    else if (is("SP")) cpu.sp = value;
    else if (is("PC")) cpu.pc = value;
    else if (is("AF") || is("PSW")) {
        cpu.a = static_cast<Byte>(value >> 8);
        cpu.f = fixedFlags(cpu.model, byte);
    } else {
        return false;
    }
    return true;
}

std::optional<Word> Session::callEndingAt(Word address) const {
    const Model model = machine.cpu.model;
    for (const Byte length : {Byte{3}, Byte{1}}) {
        const auto at = static_cast<Word>(address - length);
        const Byte opcode = machine.peek(at);
        if (opcodeRow(model, opcode).flow == Call && instructionLength(model, opcode) == length) return at;
    }
    return std::nullopt;
}

Word Session::shownPc() const {
    const Cpu& cpu = machine.cpu;
    return cpu.halted ? static_cast<Word>(cpu.pc - 1) : cpu.pc;
}

}  // namespace sim
