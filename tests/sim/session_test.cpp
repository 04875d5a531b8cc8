// The session every front end drives: step over on each kind of call and
// both models, run to return, breakpoints against HLT and the budget, time
// in HLT until a scheduled interrupt, level lines dropped once taken, and
// the CP/M stubs.
#include <gtest/gtest.h>

#include <initializer_list>

#include "sim/session.h"

namespace {

using sim::Ending;

constexpr sim::Word Start = 0x0100;

// A session with bytes at 0100H and a routine at 0040H: MVI D,4 / RET.
struct Program {
    explicit Program(sim::Model model, std::initializer_list<sim::Byte> code) : session(model) {
        std::array<sim::Byte, sim::MemorySize> memory{};
        sim::Word at = Start;
        for (sim::Byte value : code) memory[at++] = value;
        memory[0x40] = 0x16;  // MVI D,4
        memory[0x41] = 0x04;
        memory[0x42] = 0xC9;  // RET
        session.load(memory, Start);
        session.machine.cpu.sp = 0x2000;
    }
    sim::Session session;
    const sim::Cpu& cpu() const { return session.machine.cpu; }
};

// Step over the instruction at 0100H, F set as given: a call that is made
// runs its routine (D=4) and stops after it with SP back; a call not made,
// and a transfer that is no call, is one step.
TEST(StepOver, EachKindOfCallOnBothModels) {
    struct Case {
        const char* what;
        sim::Model model;
        std::initializer_list<sim::Byte> code;
        sim::Byte flags;
        Ending ending;
        sim::Word pc;
        sim::Byte d;
    };
    const sim::Model i8085 = sim::Model::I8085;
    const sim::Model i8080 = sim::Model::I8080;
    const Case cases[] = {
        {"CALL",               i8085, {0xCD, 0x40, 0x00}, 0x00,        Ending::Returned, 0x0103, 4},
        {"CZ made",            i8085, {0xCC, 0x40, 0x00}, sim::FlagZ,  Ending::Returned, 0x0103, 4},
        {"CZ not made",        i8085, {0xCC, 0x40, 0x00}, 0x00,        Ending::Stepped,  0x0103, 0},
        {"CZ made, 8080",      i8080, {0xCC, 0x40, 0x00}, 0x42,        Ending::Returned, 0x0103, 4},
        {"CZ not made, 8080",  i8080, {0xCC, 0x40, 0x00}, 0x02,        Ending::Stepped,  0x0103, 0},
        {"RSTV, V set",        i8085, {0xCB},             sim::FlagV,  Ending::Returned, 0x0101, 4},
        {"RSTV, V clear",      i8085, {0xCB},             0x00,        Ending::Stepped,  0x0101, 0},
        {"CB is JMP, 8080",    i8080, {0xCB, 0x40, 0x00}, 0x02,        Ending::Stepped,  0x0040, 0},
        {"DD is CALL, 8080",   i8080, {0xDD, 0x40, 0x00}, 0x02,        Ending::Returned, 0x0103, 4},
        {"ED is CALL, 8080",   i8080, {0xED, 0x40, 0x00}, 0x02,        Ending::Returned, 0x0103, 4},
        {"FD is CALL, 8080",   i8080, {0xFD, 0x40, 0x00}, 0x02,        Ending::Returned, 0x0103, 4},
        {"JMP",                i8085, {0xC3, 0x40, 0x00}, 0x00,        Ending::Stepped,  0x0040, 0},
    };
    for (const Case& c : cases) {
        Program program(c.model, c.code);
        program.session.machine.cpu.f = c.flags;
        EXPECT_EQ(program.session.stepOver(1000), c.ending) << c.what;
        EXPECT_EQ(program.cpu().pc, c.pc) << c.what;
        EXPECT_EQ(program.cpu().d, c.d) << c.what;
        if (c.ending == Ending::Returned) {
            EXPECT_EQ(program.cpu().sp, 0x2000) << c.what;
        }
    }
}

// RST 1 goes to 0008H, which holds the RST 1 routine here: step over runs it.
TEST(StepOver, RstRunsItsRoutine) {
    Program program(sim::Model::I8085, {0xCF, 0x00});
    program.session.machine.poke(0x08, 0xC3);  // JMP 0040H
    program.session.machine.poke(0x09, 0x40);
    EXPECT_EQ(program.session.stepOver(1000), Ending::Returned);
    EXPECT_EQ(program.cpu().pc, 0x0101);
    EXPECT_EQ(program.cpu().d, 4);
}

// In the routine at 0040H, after MVI D,4, run to return stops at the
// instruction after the CALL with its return address popped.
TEST(RunToReturn, StopsAfterTheRoutinesReturn) {
    Program program(sim::Model::I8085, {0xCD, 0x40, 0x00, 0x76});
    EXPECT_EQ(program.session.step(2), Ending::Stepped);
    ASSERT_EQ(program.cpu().pc, 0x0042);
    EXPECT_EQ(program.session.runToReturn(1000), Ending::Returned);
    EXPECT_EQ(program.cpu().pc, 0x0103);
    EXPECT_EQ(program.cpu().sp, 0x2000);
}

// CALL 0040H with a breakpoint at 0040H, the routine's first instruction.
TEST(StepOver, StepOverStopsAtABreakpointOnTheRoutinesFirstInstruction) {
    Program program(sim::Model::I8085, {0xCD, 0x40, 0x00, 0x76});
    program.session.breakpoints.set(0x0040);
    EXPECT_EQ(program.session.stepOver(1000), Ending::Breakpoint);
    EXPECT_EQ(program.cpu().pc, 0x0040);
}

// A front end runs a step over or a run to return in slices: the first
// slice spends its budget inside the routine, and goOn carries on towards
// the same return. The run to return starts in a routine at 0040H that
// calls one at 0048H, and its slice ends inside that inner one: only the
// outer routine's return, above where the run began, ends it.
TEST(GoOn, AStepOverOrRunToReturnGoesOnTowardsItsReturn) {
    Program over(sim::Model::I8085, {0xCD, 0x40, 0x00, 0x76});
    EXPECT_EQ(over.session.stepOver(1), Ending::Budget);
    EXPECT_EQ(over.cpu().pc, 0x0042);
    EXPECT_EQ(over.session.goOn(1000), Ending::Returned);
    EXPECT_EQ(over.cpu().pc, 0x0103);
    EXPECT_EQ(over.cpu().sp, 0x2000);

    Program out(sim::Model::I8085, {0xCD, 0x40, 0x00, 0x76});
    for (sim::Word at = 0x40; const int value : {0xCD, 0x48, 0x00, 0xC9}) out.session.machine.poke(at++, static_cast<sim::Byte>(value));
    for (sim::Word at = 0x48; const int value : {0x16, 0x04, 0xC9}) out.session.machine.poke(at++, static_cast<sim::Byte>(value));
    ASSERT_EQ(out.session.step(), Ending::Stepped);
    EXPECT_EQ(out.session.runToReturn(1), Ending::Budget);
    EXPECT_EQ(out.cpu().pc, 0x0048);
    EXPECT_EQ(out.session.goOn(1000), Ending::Returned);
    EXPECT_EQ(out.cpu().pc, 0x0103);
    EXPECT_EQ(out.cpu().d, 4);

    // Nothing unfinished: goOn is a run, here to the HLT.
    EXPECT_EQ(out.session.goOn(1000), Ending::Halted);
}

// Inside a routine entered by a CALL at 0100H (its return address 0103H on
// the stack at 1FFEH), run to return goes through calls, recursion,
// conditional returns and interrupts that return below that SP, and stops
// after the return that leaves it: PC 0103H, SP 2000H. T-states from the
// manuals' tables: 8085 CALL 18, Ccc 9/18, Rcc 6/12, RET 10, PUSH 12,
// POP 10, MVI 7, INR/DCR 4, XRA 4; the 8080 CALL 17, Ccc 11/17, Rcc 5/11,
// PUSH 11, INR/DCR 5. A tracer makes the session go an instruction at a
// time: both ways must end alike.
TEST(RunToReturn, ThroughCallsRecursionConditionalReturnsAndInterrupts) {
    struct Case {
        const char* what;
        sim::Model model;
        std::initializer_list<std::pair<sim::Word, sim::Byte>> code;  // the routine at 0040H, and more
        sim::Byte b;      // B on entry
        sim::Byte flags;  // F on entry
        bool intr;        // INTR held with RST 1 (0008H: INR C / EI / RET)
        std::uint64_t tStates;
        sim::Byte c, d, e;  // after
    };
    const sim::Model i8085 = sim::Model::I8085;
    const sim::Model i8080 = sim::Model::I8080;
    // CALL 0050H / MVI D,4 / RET, and at 0050H MVI E,5 / RET: the inner
    // RET leaves SP at 1FFEH, not above it.
    const std::initializer_list<std::pair<sim::Word, sim::Byte>> nested = {
        {0x40, 0xCD}, {0x41, 0x50}, {0x42, 0x00}, {0x43, 0x16}, {0x44, 0x04}, {0x45, 0xC9},
        {0x50, 0x1E}, {0x51, 0x05}, {0x52, 0xC9}};
    // DCR B / CNZ 0040H / INR C / RET: with B=3 three levels, each counting C.
    const std::initializer_list<std::pair<sim::Word, sim::Byte>> recursive = {
        {0x40, 0x05}, {0x41, 0xC4}, {0x42, 0x40}, {0x43, 0x00}, {0x44, 0x0C}, {0x45, 0xC9}};
    // XRA A / RZ / MVI D,4 / RET: RZ is taken, D stays 0.
    const std::initializer_list<std::pair<sim::Word, sim::Byte>> early = {
        {0x40, 0xAF}, {0x41, 0xC8}, {0x42, 0x16}, {0x43, 0x04}, {0x44, 0xC9}};
    // POP H / RNZ / PUSH H / RET with Z set: SP is above the routine's
    // while RNZ is not taken, which is no return.
    const std::initializer_list<std::pair<sim::Word, sim::Byte>> popped = {
        {0x40, 0xE1}, {0x41, 0xC0}, {0x42, 0xE5}, {0x43, 0xC9}};
    // EI / MVI D,4 / RET: INTR is taken before the RET, its routine
    // returns to it.
    const std::initializer_list<std::pair<sim::Word, sim::Byte>> interrupted = {
        {0x40, 0xFB}, {0x41, 0x16}, {0x42, 0x04}, {0x43, 0xC9}};
    // MVI D,4 / D9: the 8080 runs D9 as RET.
    const std::initializer_list<std::pair<sim::Word, sim::Byte>> twin = {
        {0x40, 0x16}, {0x41, 0x04}, {0x42, 0xD9}};
    const Case cases[] = {
        {"nested call",              i8085, nested,      0, 0x00,       false, 18 + 7 + 10 + 7 + 10,           0, 4, 5},
        {"nested call, 8080",        i8080, nested,      0, 0x02,       false, 17 + 7 + 10 + 7 + 10,           0, 4, 5},
        {"recursion",                i8085, recursive,   3, 0x00,       false, 3 * 4 + 2 * 18 + 9 + 3 * 4 + 3 * 10, 3, 0, 0},
        {"recursion, 8080",          i8080, recursive,   3, 0x02,       false, 3 * 5 + 2 * 17 + 11 + 3 * 5 + 3 * 10, 3, 0, 0},
        {"conditional return taken", i8085, early,       0, 0x00,       false, 4 + 12,                         0, 0, 0},
        {"conditional return taken, 8080", i8080, early, 0, 0x02,       false, 4 + 11,                         0, 0, 0},
        {"one not taken above SP",   i8085, popped,      0, sim::FlagZ, false, 10 + 6 + 12 + 10,               0, 0, 0},
        {"one not taken, 8080",      i8080, popped,      0, 0x42,       false, 10 + 5 + 11 + 10,               0, 0, 0},
        {"interrupt inside",         i8085, interrupted, 0, 0x00,       true,  0,                              1, 4, 0},
        {"interrupt inside, 8080",   i8080, interrupted, 0, 0x02,       true,  0,                              1, 4, 0},
        {"RET's twin, 8080",         i8080, twin,        0, 0x02,       false, 7 + 10,                         0, 4, 0},
    };
    struct Counting : sim::Tracer {
        void instruction(sim::Word, const std::array<sim::Byte, 3>&, sim::Event) override { ++count; }
        int count = 0;
    };
    for (const Case& c : cases) {
        for (const bool traced : {false, true}) {
            Program program(c.model, {0x00});
            sim::Machine& machine = program.session.machine;
            for (auto [at, value] : c.code) machine.poke(at, value);
            for (auto [at, value] : {std::pair{0x08, 0x0C}, {0x09, 0xFB}, {0x0A, 0xC9}}) {
                machine.poke(static_cast<sim::Word>(at), static_cast<sim::Byte>(value));
            }
            machine.poke(0x1FFE, 0x03);
            machine.poke(0x1FFF, 0x01);
            machine.cpu.sp = 0x1FFE;
            machine.cpu.pc = 0x0040;
            machine.cpu.b = c.b;
            machine.cpu.f = c.flags;
            if (c.intr) program.session.raise(sim::Interrupt{sim::Line::Intr, 1, 0});
            Counting tracer;
            if (traced) program.session.setTracer(&tracer);
            const std::string what = std::string(c.what) + (traced ? ", traced" : "");
            EXPECT_EQ(program.session.runToReturn(1000), Ending::Returned) << what;
            EXPECT_EQ(program.cpu().pc, 0x0103) << what;
            EXPECT_EQ(program.cpu().sp, 0x2000) << what;
            if (c.tStates != 0) {
                EXPECT_EQ(machine.tStates, c.tStates) << what;
            }
            EXPECT_EQ(program.cpu().c, c.c) << what;
            EXPECT_EQ(program.cpu().d, c.d) << what;
            EXPECT_EQ(program.cpu().e, c.e) << what;
            EXPECT_EQ(tracer.count > 0, traced) << what;
            // The watch ends with the run: the next returns are plain ones.
            EXPECT_FALSE(machine.returned()) << what;
        }
    }
}

// A breakpoint inside the routine, and the budget, end run to return first.
TEST(RunToReturn, ABreakpointOrTheBudgetComesFirst) {
    Program program(sim::Model::I8085, {0xCD, 0x40, 0x00, 0x76});
    EXPECT_EQ(program.session.step(), Ending::Stepped);
    program.session.breakpoints.set(0x0042);
    EXPECT_EQ(program.session.runToReturn(1000), Ending::Breakpoint);
    EXPECT_EQ(program.cpu().pc, 0x0042);
    program.session.breakpoints.clear(0x0042);
    // MVI D,4 took 7 states: a budget of 7 ends before the RET.
    program.session.restart();
    program.session.machine.cpu.sp = 0x2000;
    EXPECT_EQ(program.session.step(), Ending::Stepped);
    EXPECT_EQ(program.session.runToReturn(7), Ending::Budget);
    EXPECT_EQ(program.cpu().pc, 0x0042);
    EXPECT_EQ(program.session.runToReturn(1000), Ending::Returned);
    EXPECT_EQ(program.cpu().pc, 0x0103);
}

// HLT at 0100H; a breakpoint at 0101H, where PC is while halted. RST 7.5 at
// T-state 100 wakes it into the routine at 003CH (MVI B,75H / RET), which
// returns to 0101H: only there, no longer halted, does the breakpoint stop.
TEST(Breakpoints, AHaltedProcessorIsNotAtTheAddressAfterItsHlt) {
    // EI, then MVI A,08H / SIM to unmask RST 7.5, then HLT at 0104H.
    Program program(sim::Model::I8085, {0x3E, 0x08, 0x30, 0xFB, 0x76, 0x00});
    program.session.machine.poke(0x3C, 0x06);  // MVI B,75H
    program.session.machine.poke(0x3D, 0x75);
    program.session.machine.poke(0x3E, 0xC9);  // RET
    program.session.schedule({sim::Interrupt{sim::Line::Rst75, 0, 100}});
    program.session.breakpoints.set(0x0105);
    EXPECT_EQ(program.session.run(10'000), Ending::Breakpoint);
    EXPECT_EQ(program.cpu().pc, 0x0105);
    EXPECT_EQ(program.cpu().b, 0x75);
    EXPECT_FALSE(program.cpu().halted);
    // 8085: MVI 7, SIM 4, EI 4, HLT 5; the wait to 100, RST 12, MVI 7, RET 10.
    EXPECT_EQ(program.session.machine.tStates, 129U);
}

// A run ends at a budget split by a scheduled interrupt; a breakpoint at the
// split still stops the run, though Machine::run does not look at its first
// instruction's address.
TEST(Breakpoints, ABreakpointWhereAScheduledInterruptSplitsTheRunStops) {
    // NOP x4 (4 states each) at 0100H-0103H, then JMP 0100H.
    Program program(sim::Model::I8085, {0x00, 0x00, 0x00, 0x00, 0xC3, 0x00, 0x01});
    // Masked and disabled: RST 7.5 only latches, but the run still splits at 8.
    program.session.schedule({sim::Interrupt{sim::Line::Rst75, 0, 8}});
    program.session.breakpoints.set(0x0102);
    EXPECT_EQ(program.session.run(1000), Ending::Breakpoint);
    EXPECT_EQ(program.cpu().pc, 0x0102);
    EXPECT_EQ(program.session.machine.tStates, 8U);
}

// INTR held with RST 1 (to 0008H: INR C / EI / RET) while the program
// spins with interrupts on: taken once, the line drops, so C counts 1.
TEST(Interrupts, ALevelLineDropsOnceTakenInAFullSpeedRun) {
    for (sim::Model model : {sim::Model::I8085, sim::Model::I8080}) {
        Program program(model, {0xFB, 0xC3, 0x01, 0x01});  // EI / JMP 0101H
        for (auto [at, value] : {std::pair{0x08, 0x0C}, {0x09, 0xFB}, {0x0A, 0xC9}}) {
            program.session.machine.poke(static_cast<sim::Word>(at), static_cast<sim::Byte>(value));
        }
        program.session.raise(sim::Interrupt{sim::Line::Intr, 1, 0});
        EXPECT_EQ(program.session.run(10'000), Ending::Budget);
        EXPECT_EQ(program.cpu().c, 1);
        EXPECT_FALSE(program.cpu().intr);
    }
}

// F set through the session holds the model's fixed bits.
TEST(Registers, FKeepsTheFixedBitsOfEachModel) {
    struct Case {
        sim::Model model;
        sim::Word given;
        sim::Byte held;
    };
    for (const Case& c : {Case{sim::Model::I8080, 0xFF, 0xD7}, Case{sim::Model::I8080, 0x00, 0x02},
                          Case{sim::Model::I8085, 0xFF, 0xF7}}) {
        sim::Session session(c.model);
        EXPECT_TRUE(session.setRegister("F", c.given));
        EXPECT_EQ(session.machine.cpu.f, c.held);
        EXPECT_TRUE(session.setRegister("PSW", static_cast<sim::Word>(0x1200 | c.given)));
        EXPECT_EQ(session.machine.cpu.psw(), 0x1200 | c.held);
    }
    sim::Session session;
    EXPECT_FALSE(session.setRegister("Q", 1));
}

// A word on the stack is a return address when a call ends just before it.
TEST(Stack, AReturnAddressIsFoundAfterItsCall) {
    Program program(sim::Model::I8085, {0xCD, 0x40, 0x00, 0xCF, 0x00});
    EXPECT_EQ(program.session.callEndingAt(0x0103), std::optional<sim::Word>(0x0100));
    EXPECT_EQ(program.session.callEndingAt(0x0104), std::optional<sim::Word>(0x0103));
    EXPECT_EQ(program.session.callEndingAt(0x0105), std::nullopt);
}

// CP/M: BDOS 2 and 9 print through the listener, a jump to 0000H ends.
TEST(Cpm, TheStubsServeTheBdosAndEndTheProgram) {
    struct Console : sim::Listener {
        std::string text;
        void console(char c) override { text += c; }
    } console;
    // MVI C,2 / MVI E,'A' / CALL 5 / MVI C,9 / LXI DE,0113H / CALL 5 / JMP 0 / "BC$"
    std::array<sim::Byte, sim::MemorySize> memory{};
    const sim::Byte code[] = {0x0E, 0x02, 0x1E, 0x41, 0xCD, 0x05, 0x00, 0x0E, 0x09, 0x11, 0x13, 0x01,
                              0xCD, 0x05, 0x00, 0xC3, 0x00, 0x00, 0x00, 'B', 'C', '$'};
    std::copy(std::begin(code), std::end(code), memory.begin() + sim::CpmProgramStart);
    sim::Session session(sim::Model::I8080);
    session.load(memory, sim::CpmProgramStart, true);
    session.setListener(&console);
    session.machine.cpu.sp = 0x8000;
    EXPECT_EQ(session.run(100'000), Ending::CpmExit);
    EXPECT_EQ(console.text, "ABC");
    EXPECT_EQ(session.machine.cpu.pc, 0x0002);
}

}  // namespace

namespace {

// A run passes the breakpoints to the machine only when one is set, so the
// set must know when it is empty whatever order addresses come and go in.
TEST(Breakpoints, KnowWhenNoneIsSet) {
    sim::Breakpoints breakpoints;
    EXPECT_TRUE(breakpoints.empty());
    breakpoints.set(0x1000);
    breakpoints.set(0x1000);
    breakpoints.set(0xFFFF);
    EXPECT_FALSE(breakpoints.empty());
    breakpoints.clear(0x1000);
    breakpoints.clear(0x2000);  // never set
    EXPECT_FALSE(breakpoints.empty());
    breakpoints.clear(0xFFFF);
    EXPECT_TRUE(breakpoints.empty());
    breakpoints.set(0x0000);
    breakpoints.clearAll();
    EXPECT_TRUE(breakpoints.empty());
}

}  // namespace
