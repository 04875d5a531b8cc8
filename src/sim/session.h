// One session on the simulated machine, the one every front end drives (the
// command line, its debugger, the web page): a program image loaded and
// reloaded, runs to a T-state budget or a breakpoint, steps, step over and
// run to return, interrupts raised now or at a T-state, time passing in HLT
// until the next of them, CP/M's BDOS served through two stubs, and the
// registers set with the model's fixed bits of F.
//
// How to drive it:
//   sim::Session session(sim::Model::I8085);
//   session.load(image, start);               // the whole 64 KiB, and where to start
//   session.setListener(&frontEnd);           // ports, SOD, console; optional
//   session.breakpoints.set(0x2010);
//   sim::Ending why = session.run(1'000'000); // at most about that many T-states
// A run goes at the core's own speed: it leaves Machine::run only at a
// scheduled interrupt's T-state, a breakpoint, HLT, or when a port it
// serves asks to stop. Only a tracer makes it go an instruction at a time.
// A board (src/boards/) puts its chips on the machine's bus; in HLT time
// then passes up to the next event of a chip as well.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/machine.h"

namespace sim {

enum class Line : Byte { Trap, Rst75, Rst65, Rst55, Intr };

struct Interrupt {
    Line line = Line::Trap;
    Byte rst = 7;              // INTR only: the n of the RST n on the bus
    std::uint64_t at = 0;      // T-state at which the line is raised (scheduled ones)
};

// Why a run, a step or a step over came back.
enum class Ending : Byte {
    Stepped,     // the instructions asked for ran (a step that took an interrupt is one)
    Halted,      // HLT, and no interrupt is still to come to end it
    Breakpoint,  // PC reached a breakpoint
    Returned,    // step over or run to return: back from the routine
    Budget,      // the T-states given to the call are spent
    CpmExit,     // CP/M mode: the program jumped to 0000H or called BDOS function 0
    Idle,        // a board ended it: its scripted input all delivered, and quiet since
};

// The stubs that hand CP/M's BDOS to the host: OUT 0 at 0000H ends the
// run, OUT 1 and RET at 0005H serve the function. The word at 0006H,
// C901H, is then the top of memory a CP/M program reads there.
inline constexpr std::array<Byte, 8> CpmStubs = {0xD3, 0x00, 0x00, 0x00, 0x00, 0xD3, 0x01, 0xC9};
inline constexpr Word CpmProgramStart = 0x0100;

// What a front end hears of a run. Each is called only when the program
// does the thing (an IN, an OUT, a SIM that writes SOD, a BDOS call), never
// per instruction, except instruction() while a tracer is set.
class Listener {
public:
    virtual ~Listener() = default;
    // What IN reads from a port; a port nothing drives floats to FFH.
    virtual Byte input(Byte /*port*/) { return 0xFF; }
    // An OUT, with Machine::tStates already past it.
    virtual void output(Byte /*port*/, Byte /*value*/) {}
    // SOD as SIM set it; level differs from the last one reported.
    virtual void serialOutput(bool /*level*/) {}
    // A character the program printed through BDOS functions 2 and 9.
    virtual void console(char /*c*/) {}
    // A BDOS function other than 0, 2 and 9, once for each.
    virtual void bdosNotServed(Byte /*function*/) {}
};

// Called around each instruction while set: before it with its address and
// bytes as they were (the instruction may write over itself), after it with
// the event.
class Tracer {
public:
    virtual ~Tracer() = default;
    virtual void instruction(Word address, const std::array<Byte, 3>& bytes, Event event) = 0;
};

class Session {
public:
    explicit Session(Model model = Model::I8085);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Machine machine;
    Breakpoints breakpoints;

    // The program: all of memory, and the address it starts at (a CP/M
    // program's is CpmProgramStart). With cpm, the BDOS stubs are laid over
    // 0000H-0007H.
    void load(const std::array<Byte, MemorySize>& image, Word start, bool cpm = false);
    // Back to the program's first state on a model: memory reloaded, the
    // processor reset, the scheduled interrupts to come again. Breakpoints,
    // the listener and the scheduled interrupts stay.
    void restart(Model model);
    void restart() { restart(machine.cpu.model); }
    // The processor's power-on state (counters zero, no line held) with PC
    // at the program's start; memory stays as the program left it.
    void resetProcessor();

    // Interrupts raised at a T-state, in any order.
    void schedule(const std::vector<Interrupt>& interrupts);
    // Raises a line now. The level lines (RST 6.5, 5.5, INTR) are held until
    // the processor takes them, as a device drops its request once served.
    void raise(const Interrupt& interrupt);

    void setListener(Listener* listener) { listener_ = listener != nullptr ? listener : &silent_; }
    void setTracer(Tracer* tracer) { tracer_ = tracer; }

    // Runs until an ending, spending at most about budget T-states (the last
    // instruction may pass it). A breakpoint where the run starts does not
    // stop it, so that a run goes on from one.
    Ending run(std::uint64_t budget);
    // count instructions, or fewer if another ending comes first.
    Ending step(std::uint64_t count = 1);
    // A call (CALL, Ccc, RST, RSTV on the 8085, the 8080's call twins) whose
    // routine is entered runs until it returns to the next instruction;
    // anything else, an untaken call included, is one step.
    Ending stepOver(std::uint64_t budget);
    // Runs until the routine PC is in returns: until a return (RET, or a
    // conditional return taken) leaves SP above where it is now. Calls,
    // recursion and interrupts inside return below it and run on.
    Ending runToReturn(std::uint64_t budget);
    // A step over or run to return that spent its budget (Ending::Budget)
    // before the routine returned goes on, towards the same return, for
    // another budget: a front end that must stay responsive runs them in
    // slices. Any other run or step forgets the unfinished one; with none,
    // this is run(budget).
    Ending goOn(std::uint64_t budget);

    // Registers by name: A B C D E H L F (F gets the 8080's fixed bits),
    // BC DE HL SP PC, and AF or PSW. Returns false for any other name.
    bool setRegister(const char* name, Word value);

    // The address of the call (CALL, Ccc, RST, RSTV, a call twin) whose
    // next instruction is at address, if the bytes before it are one: a
    // word on the stack that is a return address. A three-byte call is
    // looked for first.
    std::optional<Word> callEndingAt(Word address) const;

    // The address of the instruction the processor is at: in HLT, the HLT
    // itself (PC has moved past it already, for the return address).
    Word shownPc() const;

    bool cpm() const { return cpm_; }

    // Ends the run after the current instruction with Ending::Idle: a
    // board's call, from a chip's event.
    void endRun();

    // Hooks of the machine's callbacks; not for front ends.
    Byte portInput(Byte port) { return listener_->input(port); }
    void portOutput(Byte port, Byte value);
    void sodOutput(bool level);
    void acknowledged(Word vector);

private:
    // Where a step over comes back: PC at to with SP at or above sp.
    struct Return {
        Word to;
        Word sp;
    };
    Ending runUntil(std::uint64_t budget, std::optional<Return> back);
    Ending runToReturnAbove(Word sp, std::uint64_t budget);
    void forgetUnfinished();
    // One instruction, or an interrupt taken; in HLT, time passes to the
    // next event until one comes, but not beyond end.
    std::optional<Ending> stepOne(std::uint64_t end = UINT64_MAX);
    void raiseDue();
    std::uint64_t untilNextEvent(std::uint64_t end) const;
    bool waitInHalt();
    void bdos();

    std::array<Byte, MemorySize> image_{};
    Word start_ = 0;
    bool cpm_ = false;
    std::vector<Interrupt> scheduled_;  // sorted by T-state
    std::size_t nextScheduled_ = 0;
    Listener silent_;
    Listener* listener_ = &silent_;
    Tracer* tracer_ = nullptr;
    bool sodLevel_ = false;  // the SOD latch is 0 after reset
    bool cpmExit_ = false;
    bool ended_ = false;
    // The level lines raised through raise(), which the session drops when
    // the processor takes them; a board's chips hold and drop their own.
    bool raisedRst65_ = false;
    bool raisedRst55_ = false;
    bool raisedIntr_ = false;
    std::array<bool, 256> bdosWarned_{};
    // The return a step over or run to return was heading for when its
    // budget ran out: a step over's place and stack, or the stack pointer a
    // run to return must rise above.
    std::optional<Return> unfinishedOver_;
    std::optional<Word> unfinishedOutSp_;
};

}  // namespace sim
