// The 8085's interrupt system: priority, the masks, the RST 7.5 latch, EI's
// delay of one instruction, TRAP ignoring DI, HLT waiting for an interrupt,
// RIM and SIM; and the 8080's, which has INTR alone. Memory is zero, so
// whatever the processor does between interrupts is a NOP.
#include <gtest/gtest.h>

#include "machine_fixture.h"

namespace {

using simtest::RIM;
using simtest::SIM;

constexpr sim::Byte EI = 0xFB, HLT = 0x76, MVI_A = 0x3E;

sim::Machine enabledMachine(sim::Model model = sim::Model::I8085) {
    sim::Machine m(model);
    m.cpu.sp = 0x8000;
    m.cpu.pc = 0x1000;
    m.cpu.ie = true;
    m.cpu.masks = 0;
    return m;
}

TEST(Interrupts, TakenOneAtATimeInOrderOfPriority) {
    sim::Machine m = enabledMachine();
    m.trap();
    m.rst75();
    m.setRst65(true);
    m.setRst55(true);
    m.setIntr(true, 0xCF);  // RST 1
    for (int vector : {0x24, 0x3C, 0x34, 0x2C, 0x08}) {
        ASSERT_EQ(m.step(), sim::Event::Interrupted) << std::hex << vector;
        EXPECT_EQ(m.cpu.pc, vector);
        EXPECT_FALSE(m.cpu.ie) << "taking an interrupt disables the others";
        // The device behind a level input drops it once served.
        if (vector == 0x34) m.setRst65(false);
        if (vector == 0x2C) m.setRst55(false);
        if (vector == 0x08) m.setIntr(false);
        m.cpu.ie = true;
    }
    EXPECT_EQ(m.step(), sim::Event::Executed);
    // Each one pushed the address where the one before it had gone.
    EXPECT_EQ(m.cpu.sp, 0x8000 - 10);
    EXPECT_EQ(m.peek(0x7FFE) | m.peek(0x7FFF) << 8, 0x1000);
    EXPECT_EQ(m.peek(0x7FF6) | m.peek(0x7FF7) << 8, 0x002C);
}

TEST(Interrupts, MasksHoldBackTheRestartsButNotIntrOrTrap) {
    sim::Machine m = enabledMachine();
    m.cpu.masks = sim::MaskRst75 | sim::MaskRst65 | sim::MaskRst55;
    m.rst75();
    m.setRst65(true);
    m.setRst55(true);
    EXPECT_EQ(m.step(), sim::Event::Executed);
    m.setIntr(true, 0xFF);
    EXPECT_EQ(m.step(), sim::Event::Interrupted);
    EXPECT_EQ(m.cpu.pc, 0x38);

    sim::Machine off = enabledMachine();
    off.cpu.ie = false;
    off.setRst55(true);
    off.setIntr(true);
    EXPECT_EQ(off.step(), sim::Event::Executed) << "DI holds back all but TRAP";
    off.trap();
    EXPECT_EQ(off.step(), sim::Event::Interrupted);
    EXPECT_EQ(off.cpu.pc, 0x24);
}

TEST(Interrupts, Rst75LatchKeepsAnEdgeUntilUnmaskedOrReset) {
    // The edge comes while masked; RIM shows it pending; SIM unmasks it and
    // it is taken.
    sim::Machine m = enabledMachine();
    m.cpu.masks = sim::MaskRst75;
    simtest::loadProgram(m, {RIM, MVI_A, 0x08, SIM, 0x00}, 0x1000);
    m.rst75();
    m.step();
    EXPECT_EQ(m.cpu.a, 0x40 | 0x08 | sim::MaskRst75);  // I7.5, IE, M7.5
    m.step();
    EXPECT_EQ(m.step(), sim::Event::Executed);  // SIM with MSE and no masks
    EXPECT_EQ(m.step(), sim::Event::Interrupted);
    EXPECT_EQ(m.cpu.pc, 0x3C);
    EXPECT_FALSE(m.cpu.rst75Pending);

    // SIM with R7.5 clears the latch: nothing is taken after unmasking.
    sim::Machine r = enabledMachine();
    r.cpu.masks = sim::MaskRst75;
    simtest::loadProgram(r, {MVI_A, 0x18, SIM, RIM}, 0x1000);
    r.rst75();
    r.step();
    r.step();
    EXPECT_EQ(r.step(), sim::Event::Executed);
    EXPECT_EQ(r.cpu.a, 0x08);  // no I7.5, IE, no masks
}

TEST(Interrupts, EiTakesEffectAfterTheNextInstruction) {
    sim::Machine m = enabledMachine();
    m.cpu.ie = false;
    simtest::loadProgram(m, {EI, 0x00, 0x00}, 0x1000);
    m.setRst55(true);
    EXPECT_EQ(m.step(), sim::Event::Executed);  // EI
    EXPECT_EQ(m.step(), sim::Event::Executed);  // the instruction after it still runs
    EXPECT_EQ(m.cpu.pc, 0x1002);
    EXPECT_EQ(m.step(), sim::Event::Interrupted);
    // The return address is the instruction that was next.
    EXPECT_EQ(m.peek(0x7FFE), 0x02);
    EXPECT_EQ(m.peek(0x7FFF), 0x10);

    // TRAP does not wait for EI's delay.
    sim::Machine t = enabledMachine();
    t.cpu.ie = false;
    t.poke(0x1000, EI);
    t.step();
    t.trap();
    EXPECT_EQ(t.step(), sim::Event::Interrupted);
    EXPECT_EQ(t.cpu.pc, 0x24);
}

TEST(Interrupts, RimAfterTrapShowsTheEnableAsItWasBefore) {
    sim::Machine m = enabledMachine();
    m.poke(0x24, RIM);
    m.poke(0x25, RIM);
    m.trap();
    m.step();
    EXPECT_FALSE(m.cpu.ie);
    m.step();
    EXPECT_EQ(m.cpu.a & 0x08, 0x08) << "IE before the TRAP";
    m.step();
    EXPECT_EQ(m.cpu.a & 0x08, 0x00) << "IE now";
}

TEST(Interrupts, HaltWaitsUntilAnInterruptComes) {
    sim::Machine m = enabledMachine();
    m.poke(0x1000, HLT);
    EXPECT_EQ(m.step(), sim::Event::Executed);
    EXPECT_TRUE(m.cpu.halted);
    const auto before = m.tStates;
    EXPECT_EQ(m.step(), sim::Event::Halted);
    EXPECT_EQ(m.run(1000), sim::Stop::Halted);
    EXPECT_EQ(m.tStates, before) << "waiting costs nothing until the driver says so";

    m.setRst55(true);
    EXPECT_EQ(m.step(), sim::Event::Interrupted);
    EXPECT_FALSE(m.cpu.halted);
    EXPECT_EQ(m.cpu.pc, 0x2C);
    EXPECT_EQ(m.peek(0x7FFE) | m.peek(0x7FFF) << 8, 0x1001) << "returns past the HLT";
    EXPECT_EQ(m.tStates, before + 12) << "taken like the RST instruction";
}

// run() executes the instructions between interrupts without looking at the
// inputs; whatever can make an interrupt due in the middle of a run (EI,
// SIM, a port callback raising a line) must still have it taken right after
// the instruction, as step() would. The program at 1000H starts with NOPs so
// that the instruction is not the run's first; an HLT at each vector ends
// the run there.
TEST(Interrupts, RunTakesAnInterruptRightAfterTheInstructionThatLetsItIn) {
    using Raise = void (*)(sim::Machine&);
    struct Case {
        const char* name;
        sim::Model model;
        bool ie;
        std::initializer_list<sim::Byte> program;
        Raise before, fromPort;
        sim::Word returnAddress, pc;
        std::uint64_t tStates;
    };
    const Raise none = nullptr;
    const Case cases[] = {
        {"EI with INTR held", sim::Model::I8085, false, {0x00, 0x00, EI, 0x00, 0x00, HLT},
         [](sim::Machine& m) { m.setIntr(true, 0xFF); }, none, 0x1004, 0x0039, 4 + 4 + 4 + 4 + 12 + 5},
        {"8080: EI with INTR held", sim::Model::I8080, false, {0x00, 0x00, EI, 0x00, 0x00, HLT},
         [](sim::Machine& m) { m.setIntr(true, 0xFF); }, none, 0x1004, 0x0039, 4 + 4 + 4 + 4 + 11 + 7},
        {"SIM unmasking RST 6.5", sim::Model::I8085, true, {0x00, MVI_A, 0x08, SIM, 0x00, 0x00, HLT},
         [](sim::Machine& m) { m.setRst65(true); }, none, 0x1004, 0x0035, 4 + 7 + 4 + 12 + 5},
        {"OUT raising TRAP", sim::Model::I8085, false, {0x00, 0xD3, 0x10, 0x00, HLT},
         none, [](sim::Machine& m) { m.trap(); }, 0x1003, 0x0025, 4 + 10 + 12 + 5},
        {"IN raising INTR", sim::Model::I8085, true, {0x00, 0xDB, 0x10, 0x00, HLT},
         none, [](sim::Machine& m) { m.setIntr(true, 0xCF); }, 0x1003, 0x0009, 4 + 10 + 12 + 5},
        // EI first: its delay covers the NOP after it and nothing later.
        {"OUT raising INTR after EI", sim::Model::I8085, false, {EI, 0x00, 0xD3, 0x10, 0x00, HLT},
         none, [](sim::Machine& m) { m.setIntr(true, 0xFF); }, 0x1004, 0x0039, 4 + 4 + 10 + 12 + 5},
    };
    struct Port {
        sim::Machine* machine;
        Raise raise;
    };
    for (const Case& test : cases) {
        sim::Machine m(test.model);
        m.cpu.sp = 0x8000;
        m.cpu.pc = 0x1000;
        m.cpu.ie = test.ie;
        simtest::loadProgram(m, test.program, 0x1000);
        for (unsigned vector : {0x08u, 0x24u, 0x34u, 0x38u}) m.poke(static_cast<sim::Word>(vector), HLT);
        Port port{&m, test.fromPort};
        m.setPorts([](void* context, sim::Byte) -> sim::Byte {
                       auto* p = static_cast<Port*>(context);
                       if (p->raise != nullptr) p->raise(*p->machine);
                       return 0xFF;
                   },
                   [](void* context, sim::Byte, sim::Byte) {
                       auto* p = static_cast<Port*>(context);
                       if (p->raise != nullptr) p->raise(*p->machine);
                   },
                   &port);
        if (test.before != nullptr) test.before(m);
        EXPECT_EQ(m.run(1000), sim::Stop::Halted) << test.name;
        EXPECT_EQ(m.peek(0x7FFE) | m.peek(0x7FFF) << 8, test.returnAddress) << test.name;
        EXPECT_EQ(m.cpu.pc, test.pc) << test.name;
        EXPECT_EQ(m.tStates, test.tStates) << test.name;
    }
}

TEST(Interrupts, SimSetsSodOnlyWithSerialOutputEnabled) {
    struct Log {
        int calls = 0;
        bool level = false;
    } log;
    sim::Machine m;
    m.setSerialOutput(
        [](void* context, bool level) {
            auto* l = static_cast<Log*>(context);
            ++l->calls;
            l->level = level;
        },
        &log);
    simtest::loadProgram(m, {MVI_A, 0x80, SIM, MVI_A, 0xC0, SIM, MVI_A, 0x40, SIM});
    m.step();
    m.step();
    EXPECT_FALSE(m.cpu.sod);
    EXPECT_EQ(log.calls, 0);
    m.step();
    m.step();
    EXPECT_TRUE(m.cpu.sod);
    EXPECT_EQ(log.calls, 1);
    m.step();
    m.step();
    EXPECT_FALSE(m.cpu.sod);
    EXPECT_EQ(log.calls, 2);
    EXPECT_FALSE(log.level);

    m.setSid(true);
    m.poke(m.cpu.pc, RIM);
    m.step();
    EXPECT_EQ(m.cpu.a & 0x80, 0x80);
}

TEST(Interrupts, The8080HasOnlyIntr) {
    sim::Machine m = enabledMachine(sim::Model::I8080);
    m.trap();
    m.rst75();
    m.setRst65(true);
    m.setRst55(true);
    EXPECT_EQ(m.step(), sim::Event::Executed);
    m.setIntr(true, 0xD7);  // RST 2
    EXPECT_EQ(m.step(), sim::Event::Interrupted);
    EXPECT_EQ(m.cpu.pc, 0x10);
    EXPECT_EQ(m.tStates, 4u + 11u);
}

}  // namespace
