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
