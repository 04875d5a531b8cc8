// Moves, stack, branches and rotates, and the machine around the processor:
// read-only memory, ports, breakpoints, the T-state budget and stop
// requests. Small programs whose results are worked out from the manuals.
#include <gtest/gtest.h>

#include <vector>

#include "machine_fixture.h"

namespace {

using simtest::loadProgram;

TEST(Transfers, MovesLoadsAndStores) {
    sim::Machine m;
    loadProgram(m, {
        0x21, 0x00, 0x30,  // LXI HL,3000H
        0x36, 0xA5,        // MVI M,0A5H
        0x46,              // MOV B,M
        0x48,              // MOV C,B
        0x32, 0x01, 0x30,  // STA 3001H  (A = 0)
        0x3A, 0x00, 0x30,  // LDA 3000H
        0x22, 0x10, 0x30,  // SHLD 3010H
        0x11, 0x10, 0x30,  // LXI DE,3010H
        0x1A,              // LDAX DE     (00H, the low byte of HL)
        0x2A, 0x00, 0x30,  // LHLD 3000H  (L = A5H, H = A5H's neighbour 00H)
        0xEB,              // XCHG
        0x02,              // STAX BC     (BC = A5A5H)
        0x76,              // HLT
    });
    EXPECT_EQ(m.run(10'000), sim::Stop::Halted);
    EXPECT_EQ(m.cpu.b, 0xA5);
    EXPECT_EQ(m.cpu.c, 0xA5);
    EXPECT_EQ(m.peek(0x3010), 0x00);
    EXPECT_EQ(m.peek(0x3011), 0x30);
    EXPECT_EQ(m.cpu.a, 0x00);
    EXPECT_EQ(m.cpu.de(), 0x00A5);
    EXPECT_EQ(m.cpu.hl(), 0x3010);
    EXPECT_EQ(m.peek(0xA5A5), 0x00);
    EXPECT_EQ(m.cpu.pc, 26);
}

TEST(Transfers, StackCallsAndReturns) {
    sim::Machine m;
    loadProgram(m, {
        0x31, 0x00, 0x40,  // LXI SP,4000H
        0x01, 0x34, 0x12,  // LXI BC,1234H
        0xC5,              // PUSH BC
        0xE1,              // POP HL
        0x3E, 0x80,        // MVI A,80H
        0xB7,              // ORA A       (F = 80H: S; one bit set, so odd parity)
        0xF5,              // PUSH PSW
        0xD1,              // POP DE      (D = A, E = F)
        0xCD, 0x00, 0x20,  // CALL 2000H
        0x76,              // HLT
    });
    loadProgram(m, {
        0xE3,              // XTHL        (HL <-> the return address)
        0xE3,              // XTHL
        0xC8,              // RZ          (Z clear: not taken)
        0xC0,              // RNZ
    }, 0x2000);
    EXPECT_EQ(m.run(10'000), sim::Stop::Halted);
    EXPECT_EQ(m.cpu.hl(), 0x1234);
    EXPECT_EQ(m.cpu.d, 0x80);
    EXPECT_EQ(m.cpu.e, sim::FlagS);
    EXPECT_EQ(m.cpu.sp, 0x4000);
    EXPECT_EQ(m.cpu.pc, 17);
    EXPECT_EQ(m.peek(0x3FFE), 16);  // CALL pushed the address after it
    EXPECT_EQ(m.instructions, 14u);

    // SPHL, PCHL and RST.
    sim::Machine n;
    loadProgram(n, {0x21, 0x00, 0x50, 0xF9, 0x21, 0x00, 0x10, 0xE9});
    loadProgram(n, {0xEF}, 0x1000);  // RST 5
    for (int i = 0; i < 5; ++i) n.step();
    EXPECT_EQ(n.cpu.sp, 0x4FFE);
    EXPECT_EQ(n.cpu.pc, 0x28);
    EXPECT_EQ(n.peek(0x4FFE), 0x01);
    EXPECT_EQ(n.peek(0x4FFF), 0x10);
}

TEST(Transfers, ConditionsReadTheirFlag) {
    // Jcc 1000H with each condition, F with only one flag set at a time.
    struct Case {
        sim::Byte opcode;
        sim::Byte flags;
        bool jumps;
    };
    const Case cases[] = {
        {0xC2, 0, true},  {0xC2, sim::FlagZ, false},  {0xCA, sim::FlagZ, true},   {0xCA, sim::FlagCY, false},
        {0xD2, 0, true},  {0xD2, sim::FlagCY, false}, {0xDA, sim::FlagCY, true},  {0xDA, sim::FlagZ, false},
        {0xE2, 0, true},  {0xE2, sim::FlagP, false},  {0xEA, sim::FlagP, true},   {0xEA, sim::FlagS, false},
        {0xF2, 0, true},  {0xF2, sim::FlagS, false},  {0xFA, sim::FlagS, true},   {0xFA, sim::FlagP, false},
    };
    for (const Case& t : cases) {
        sim::Machine m;
        loadProgram(m, {t.opcode, 0x00, 0x10});
        m.cpu.f = t.flags;
        m.step();
        EXPECT_EQ(m.cpu.pc, t.jumps ? 0x1000 : 3) << std::hex << int(t.opcode) << " F " << int(t.flags);
    }
}

TEST(Transfers, RotatesAndCarryOperations) {
    struct Case {
        sim::Byte opcode, a;
        bool carryIn;
        sim::Byte result;
        bool carry;
    };
    const Case cases[] = {
        {0x07, 0x80, false, 0x01, true},   // RLC: bit 7 to bit 0 and CY
        {0x07, 0x41, true,  0x82, false},
        {0x0F, 0x01, false, 0x80, true},   // RRC: bit 0 to bit 7 and CY
        {0x0F, 0x82, true,  0x41, false},
        {0x17, 0x80, false, 0x00, true},   // RAL: CY into bit 0
        {0x17, 0x01, true,  0x03, false},
        {0x1F, 0x01, false, 0x00, true},   // RAR: CY into bit 7
        {0x1F, 0x02, true,  0x81, false},
        {0x2F, 0x5A, true,  0xA5, true},   // CMA: no flag
        {0x37, 0x00, false, 0x00, true},   // STC
        {0x3F, 0x00, true,  0x00, false},  // CMC
        {0x3F, 0x00, false, 0x00, true},
    };
    for (const Case& t : cases) {
        sim::Machine m;
        m.poke(0, t.opcode);
        m.cpu.a = t.a;
        // The other flags set, to see that these leave them alone.
        const sim::Byte others = sim::FlagS | sim::FlagZ | sim::FlagAC | sim::FlagP;
        m.cpu.f = static_cast<sim::Byte>(others | (t.carryIn ? sim::FlagCY : 0));
        m.step();
        SCOPED_TRACE(testing::Message() << std::hex << int(t.opcode) << " " << int(t.a));
        EXPECT_EQ(m.cpu.a, t.result);
        EXPECT_EQ((m.cpu.f & sim::FlagCY) != 0, t.carry);
        EXPECT_EQ(m.cpu.f & others, others);
    }

    // DAD: CY is the carry out of bit 15, and nothing else changes.
    sim::Machine m;
    loadProgram(m, {0x09, 0x29});  // DAD BC; DAD HL
    m.cpu.setHl(0xFFFF);
    m.cpu.setBc(0x0002);
    m.cpu.f = sim::FlagZ;
    m.step();
    EXPECT_EQ(m.cpu.hl(), 0x0001);
    EXPECT_EQ(m.cpu.f, sim::FlagZ | sim::FlagCY);
    m.step();
    EXPECT_EQ(m.cpu.hl(), 0x0002);
    EXPECT_EQ(m.cpu.f, sim::FlagZ);
}

TEST(MachineAround, ReadOnlyMemoryIgnoresTheProcessorsWrites) {
    sim::Machine m;
    m.setReadOnly(0x3000, 0x30FF);
    m.poke(0x3000, 0x11);  // the loader may write
    loadProgram(m, {
        0x3E, 0x22,        // MVI A,22H
        0x32, 0x00, 0x30,  // STA 3000H
        0x32, 0x00, 0x31,  // STA 3100H  (just past the range)
        0x32, 0xFF, 0x2F,  // STA 2FFFH  (just before it)
        0x21, 0xFF, 0x30,  // LXI HL,30FFH
        0x34,              // INR M
    });
    for (int i = 0; i < 6; ++i) m.step();
    EXPECT_EQ(m.peek(0x3000), 0x11);
    EXPECT_EQ(m.peek(0x3100), 0x22);
    EXPECT_EQ(m.peek(0x2FFF), 0x22);
    EXPECT_EQ(m.peek(0x30FF), 0x00);
    EXPECT_TRUE(m.isReadOnly(0x30FF));
    m.setReadOnly(0x3000, 0x30FF, false);
    EXPECT_FALSE(m.isReadOnly(0x3000));
}

struct PortLog {
    std::vector<int> reads;
    std::vector<std::pair<int, int>> writes;
    std::vector<std::uint64_t> writeTimes;
    sim::Machine* machine = nullptr;
};

TEST(MachineAround, PortsGoThroughTheCallbacks) {
    sim::Machine m;
    PortLog log;
    log.machine = &m;
    m.setPorts([](void*, sim::Byte port) { return static_cast<sim::Byte>(port + 1); },
               [](void* context, sim::Byte port, sim::Byte value) {
                   auto* l = static_cast<PortLog*>(context);
                   l->writes.emplace_back(port, value);
                   l->writeTimes.push_back(l->machine->tStates);
               },
               &log);
    loadProgram(m, {0xDB, 0x41, 0xD3, 0x80, 0xD3, 0xFF});  // IN 41H; OUT 80H; OUT 0FFH
    m.step();
    EXPECT_EQ(m.cpu.a, 0x42);
    m.step();
    m.step();
    ASSERT_EQ(log.writes.size(), 2u);
    EXPECT_EQ(log.writes[0], std::make_pair(0x80, 0x42));
    EXPECT_EQ(log.writes[1], std::make_pair(0xFF, 0x42));
    EXPECT_EQ(log.writeTimes[0], 20u) << "a callback sees the count with its instruction";

    sim::Machine unconnected;
    loadProgram(unconnected, {0xDB, 0x00});
    unconnected.step();
    EXPECT_EQ(unconnected.cpu.a, 0xFF) << "an unconnected input reads the idle bus";
}

TEST(MachineAround, RunStopsAtBreakpointsBudgetsAndRequests) {
    sim::Machine m;
    loadProgram(m, {0x00, 0x00, 0x00, 0xC3, 0x00, 0x00});  // NOP; NOP; NOP; JMP 0
    sim::Breakpoints breakpoints;
    breakpoints.set(0x0002);
    EXPECT_EQ(m.run(1000, &breakpoints), sim::Stop::Breakpoint);
    EXPECT_EQ(m.cpu.pc, 2);
    // Running again from the breakpoint leaves it first.
    EXPECT_EQ(m.run(1000, &breakpoints), sim::Stop::Breakpoint);
    EXPECT_EQ(m.cpu.pc, 2);
    EXPECT_EQ(m.instructions, 2u + 4u);
    breakpoints.clear(0x0002);
    EXPECT_FALSE(breakpoints.has(0x0002));

    // The loop takes 4 + 4 + 4 + 10 = 22 states; a budget of 30 ends after
    // the instruction that reaches it.
    sim::Machine b;
    loadProgram(b, {0x00, 0x00, 0x00, 0xC3, 0x00, 0x00});
    EXPECT_EQ(b.run(30), sim::Stop::Budget);
    EXPECT_EQ(b.tStates, 30u);
    EXPECT_EQ(b.run(1), sim::Stop::Budget);
    EXPECT_EQ(b.tStates, 34u);

    sim::Machine r;
    loadProgram(r, {0x00, 0xD3, 0x07, 0x00});
    r.setPorts(nullptr, [](void* context, sim::Byte, sim::Byte) { static_cast<sim::Machine*>(context)->requestStop(); }, &r);
    EXPECT_EQ(r.run(1000), sim::Stop::Requested);
    EXPECT_EQ(r.cpu.pc, 3);
    // The same request from the run's first instruction.
    r.cpu.pc = 1;
    EXPECT_EQ(r.run(1000), sim::Stop::Requested);
    EXPECT_EQ(r.cpu.pc, 3);
}

TEST(MachineAround, ResetRestoresThePowerOnState) {
    sim::Machine m;
    loadProgram(m, {0x3E, 0x12, 0xFB});
    m.step();
    m.step();
    m.reset(sim::Model::I8080);
    EXPECT_EQ(m.cpu.a, 0);
    EXPECT_EQ(m.cpu.pc, 0);
    EXPECT_FALSE(m.cpu.ie);
    EXPECT_EQ(m.cpu.f, 0x02);
    EXPECT_EQ(m.cpu.model, sim::Model::I8080);
    EXPECT_EQ(m.tStates, 0u);
    EXPECT_EQ(m.peek(1), 0x12) << "memory stays";
    EXPECT_EQ(sim::resetState(sim::Model::I8085).masks, sim::MaskRst75 | sim::MaskRst65 | sim::MaskRst55);
}

TEST(MachineAround, FlagLettersShowEachModelsBits) {
    sim::Cpu cpu = sim::resetState(sim::Model::I8085);
    cpu.f = 0xFF;
    EXPECT_STREQ(sim::flagLetters(cpu).text, "SZKA-PVC");
    cpu.f = sim::FlagZ | sim::FlagCY;
    EXPECT_STREQ(sim::flagLetters(cpu).text, "-Z-----C");
    cpu = sim::resetState(sim::Model::I8080);
    EXPECT_STREQ(sim::flagLetters(cpu).text, "--------") << "bit 1 is fixed, not a flag";
    cpu.f = 0xD7;
    EXPECT_STREQ(sim::flagLetters(cpu).text, "SZ-A-P-C");
}

}  // namespace
