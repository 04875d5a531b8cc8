// The ten undocumented 8085 instructions and the V and K flags, by the rule
// this simulator follows (README: "The simulated processors"): V is the
// signed overflow of 8-bit arithmetic and of DSUB, K is S xor V after them,
// and INX/DCX set K when the pair wraps. And the 8080's side: the same
// opcodes run as their documented twins, and F's unused bits are fixed.
#include <gtest/gtest.h>

#include "machine_fixture.h"

namespace {

using simtest::flagBits;
using simtest::letters;
using simtest::RIM;
using simtest::SIM;

constexpr sim::Byte DSUB = 0x08, ARHL = 0x10, RDEL = 0x18, LDHI = 0x28, LDSI = 0x38, RSTV = 0xCB, SHLX = 0xD9,
                    JNK = 0xDD, LHLX = 0xED, JK = 0xFD;

struct PairCase {
    sim::Byte opcode;
    sim::Word hl, bc, de;
    const char* flagsIn;
    sim::Word resultHl, resultDe;
    const char* flags;  // all seven
};

TEST(Undocumented, SixteenBitArithmeticAndShifts) {
    const PairCase cases[] = {
        // DSUB: HL - BC. S, AC, P, V, K and CY from the high byte, Z from HL.
        {DSUB, 0x1000, 0x0001, 0, "",  0x0FFF, 0, "P"},      // high byte 10H - 00H - borrow = 0FH: 4 ones
        {DSUB, 0x0000, 0x0001, 0, "",  0xFFFF, 0, "SKPC"},   // borrow out; 00H - 00H - 1 = FFH
        {DSUB, 0x8000, 0x0001, 0, "",  0x7FFF, 0, "KV"},     // signed overflow: 80H - borrow; no AC from 0 + F + 0
        {DSUB, 0x1234, 0x1234, 0, "C", 0x0000, 0, "ZAP"},    // the carry in is not used
        {DSUB, 0x1235, 0x1234, 0, "",  0x0001, 0, "AP"},     // high byte zero, HL not: Z clear
        // ARHL: bit 15 stays, bit 0 goes to CY; nothing else changes.
        {ARHL, 0x8001, 0, 0, "SZ", 0xC000, 0, "SZC"},
        {ARHL, 0x4002, 0, 0, "C",  0x2001, 0, ""},
        // RDEL: DE left through CY; V when bit 15 changed.
        {RDEL, 0, 0, 0x8000, "",  0, 0x0000, "VC"},
        {RDEL, 0, 0, 0x4001, "C", 0, 0x8003, "V"},
        {RDEL, 0, 0, 0x0001, "",  0, 0x0002, ""},
    };
    for (const PairCase& t : cases) {
        sim::Machine m;
        m.poke(0, t.opcode);
        m.cpu.setHl(t.hl);
        m.cpu.setBc(t.bc);
        m.cpu.setDe(t.de);
        m.cpu.f = flagBits(t.flagsIn);
        m.step();
        SCOPED_TRACE(testing::Message() << "opcode " << std::hex << int(t.opcode) << " hl " << t.hl << " de " << t.de);
        if (t.opcode == RDEL) {
            EXPECT_EQ(m.cpu.de(), t.resultDe);
        } else {
            EXPECT_EQ(m.cpu.hl(), t.resultHl);
        }
        EXPECT_EQ(letters(m.cpu.f), letters(flagBits(t.flags)));
    }
}

TEST(Undocumented, AddressingThroughDe) {
    sim::Machine m;
    simtest::loadProgram(m, {LDHI, 0x05, SHLX, LDSI, 0x03, LHLX});
    m.cpu.setHl(0x20FE);
    m.cpu.sp = 0x20FE;
    m.step();
    EXPECT_EQ(m.cpu.de(), 0x2103);  // HL + 05H
    m.step();
    EXPECT_EQ(m.peek(0x2103), 0xFE);  // HL stored at DE, low byte first
    EXPECT_EQ(m.peek(0x2104), 0x20);
    m.step();
    EXPECT_EQ(m.cpu.de(), 0x2101);  // SP + 03H
    m.poke(0x2101, 0x34);
    m.poke(0x2102, 0x12);
    m.step();
    EXPECT_EQ(m.cpu.hl(), 0x1234);
    EXPECT_EQ(m.cpu.pc, 6);
}

// V and K after 8-bit arithmetic: V when the signs of the operands (the
// subtrahend complemented) agree and the result's differs; K = S xor V.
TEST(Undocumented, OverflowAndItsSignAfterByteArithmetic) {
    struct Case {
        sim::Byte opcode, a, b, vk;
    };
    const Case cases[] = {
        {0x80, 0x7F, 0x01, sim::FlagV},            // ADD: 127 + 1 overflows; S set, so K clear
        {0x80, 0x01, 0x01, 0},                     // ADD: no overflow, positive
        {0x80, 0x80, 0x80, sim::FlagV | sim::FlagK},  // ADD: -128 + -128 = 0 with overflow
        {0x90, 0x80, 0x01, sim::FlagV | sim::FlagK},  // SUB: -128 - 1 overflows to 7FH
        {0x90, 0x00, 0x01, sim::FlagK},            // SUB: 0 - 1 = -1, no overflow
        {0xB8, 0x05, 0x03, 0},                     // CMP: 5 - 3, positive
        {0xB8, 0x03, 0x05, sim::FlagK},            // CMP: 3 - 5, negative: K is the signed "less than"
        {0x04, 0x00, 0x7F, sim::FlagV},            // INR B: 7FH to 80H
        {0x05, 0x00, 0x80, sim::FlagV | sim::FlagK},  // DCR B: 80H to 7FH
    };
    for (const Case& t : cases) {
        sim::Machine m;
        m.poke(0, t.opcode);
        m.cpu.a = t.a;
        m.cpu.b = t.b;
        m.step();
        EXPECT_EQ(letters(m.cpu.f & (sim::FlagV | sim::FlagK)), letters(t.vk))
            << std::hex << int(t.opcode) << " " << int(t.a) << " " << int(t.b);
    }
}

TEST(Undocumented, KFlagCountsPairsDownAndUpForJkAndJnk) {
    // LXI BC,0001H; loop: DCX BC; JNK loop; HLT. The loop runs until BC
    // passes 0000H to FFFFH.
    sim::Machine m;
    simtest::loadProgram(m, {0x01, 0x01, 0x00, 0x0B, JNK, 0x03, 0x00, 0x76});
    EXPECT_EQ(m.run(1000), sim::Stop::Halted);
    EXPECT_EQ(m.cpu.bc(), 0xFFFF);
    EXPECT_EQ(m.instructions, 1u + 2 * 2 + 1);

    // INX sets K only on the wrap to 0000H; JK jumps on it.
    sim::Machine up;
    simtest::loadProgram(up, {0x23, JK, 0x00, 0x10, 0x23, JK, 0x00, 0x20});  // INX HL; JK 1000H; INX HL; JK 2000H
    up.cpu.setHl(0xFFFE);
    up.step();
    EXPECT_FALSE(up.cpu.f & sim::FlagK);
    up.step();
    EXPECT_EQ(up.cpu.pc, 4);
    up.step();
    EXPECT_TRUE(up.cpu.f & sim::FlagK);
    up.step();
    EXPECT_EQ(up.cpu.pc, 0x2000);
}

TEST(Undocumented, RstvCallsOnOverflowOnly) {
    sim::Machine m;
    m.cpu.sp = 0x8000;
    simtest::loadProgram(m, {RSTV, RSTV});
    m.step();
    EXPECT_EQ(m.cpu.pc, 1);
    m.cpu.f = sim::FlagV;
    m.step();
    EXPECT_EQ(m.cpu.pc, 0x40);
    EXPECT_EQ(m.peek(0x7FFE), 2);
}

// The 8080 decodes its unused opcodes as the documented instruction one bit
// away: NOP, JMP, RET, CALL.
TEST(Undocumented, The8080RunsTwins) {
    for (sim::Byte opcode : {DSUB, ARHL, RDEL, LDHI, LDSI, RIM, SIM}) {
        sim::Machine m(sim::Model::I8080);
        m.poke(0, opcode);
        m.cpu.setHl(0x1234);
        m.cpu.a = 0xC0;
        m.step();
        EXPECT_EQ(m.cpu.pc, 1) << std::hex << int(opcode);
        EXPECT_EQ(m.cpu.hl(), 0x1234);
        EXPECT_EQ(m.cpu.a, 0xC0);
        EXPECT_EQ(m.cpu.de(), 0);
    }
    sim::Machine jump(sim::Model::I8080);
    simtest::loadProgram(jump, {RSTV, 0x00, 0x30});
    jump.step();
    EXPECT_EQ(jump.cpu.pc, 0x3000);

    for (sim::Byte opcode : {JNK, LHLX, JK}) {
        sim::Machine call(sim::Model::I8080);
        call.cpu.sp = 0x8000;
        simtest::loadProgram(call, {opcode, 0x00, 0x30});
        call.poke(0x3000, SHLX);  // RET
        call.step();
        EXPECT_EQ(call.cpu.pc, 0x3000) << std::hex << int(opcode);
        call.step();
        EXPECT_EQ(call.cpu.pc, 3);
        EXPECT_EQ(call.cpu.sp, 0x8000);
    }
}

TEST(Undocumented, The8080sUnusedFlagBitsReadFixed) {
    // POP PSW of 00H and of FFH: bit 1 reads 1, bits 3 and 5 read 0.
    sim::Machine m(sim::Model::I8080);
    m.cpu.sp = 0x8000;
    simtest::loadProgram(m, {0xF1, 0xF1, 0x80});  // POP PSW; POP PSW; ADD B
    simtest::loadProgram(m, {0x00, 0x00, 0xFF, 0xFF}, 0x8000);
    m.step();
    EXPECT_EQ(m.cpu.f, 0x02);
    m.step();
    EXPECT_EQ(m.cpu.f, 0xD7);
    m.cpu.a = 0x7F;
    m.cpu.b = 0x01;
    m.step();  // overflow: no V on the 8080
    EXPECT_EQ(m.cpu.f, sim::FlagS | sim::FlagAC | 0x02);
}

// POP PSW then PUSH PSW at 2000H with SP=2FFE: the F byte written back at
// 2FFE is what the model's flag register kept of the popped byte. The 8085
// has no bit 3 (bits 5 and 1 are K and V); on the 8080 bit 1 reads 1 and
// bits 5 and 3 read 0.
TEST(Undocumented, PushPswAfterPopPswStoresOnlyTheModelsFlagBits) {
    struct Case {
        sim::Model model;
        sim::Byte popped, stored;
    };
    const Case cases[] = {
        {sim::Model::I8085, 0xFF, 0xF7},
        {sim::Model::I8085, 0x08, 0x00},
        {sim::Model::I8085, 0x22, 0x22},
        {sim::Model::I8080, 0xFF, 0xD7},
        {sim::Model::I8080, 0x00, 0x02},
        {sim::Model::I8080, 0x28, 0x02},
    };
    for (const Case& test : cases) {
        sim::Machine m(test.model);
        m.cpu.pc = 0x2000;
        m.cpu.sp = 0x2FFE;
        simtest::loadProgram(m, {0xF1, 0xF5}, 0x2000);  // POP PSW; PUSH PSW
        simtest::loadProgram(m, {test.popped, 0x12}, 0x2FFE);
        m.step();
        m.step();
        const char* model = test.model == sim::Model::I8085 ? "8085" : "8080";
        EXPECT_EQ(m.cpu.sp, 0x2FFE) << model;
        EXPECT_EQ(m.peek(0x2FFE), test.stored) << model << " popped " << std::hex << int(test.popped);
        EXPECT_EQ(m.peek(0x2FFF), 0x12) << model;
    }
}

}  // namespace
