// The arithmetic and logic group: results and flags at the edges (zero,
// sign, parity, the carries out of bits 3 and 7), worked out by hand from
// the manuals' rules.
#include <gtest/gtest.h>

#include "machine_fixture.h"

namespace {

using simtest::flagBits;
using simtest::letters;
using simtest::MainFlags;

struct AluCase {
    sim::Byte opcode;  // operand in B; INR/DCR work on B itself
    sim::Byte a;
    sim::Byte b;
    bool carryIn;
    sim::Byte result;  // in A, or in B for INR and DCR
    const char* flags;
};

constexpr sim::Byte ADD = 0x80, ADC = 0x88, SUB = 0x90, SBB = 0x98, ANA = 0xA0, XRA = 0xA8, ORA = 0xB0,
                    CMP = 0xB8, INR = 0x04, DCR = 0x05;

void runCases(sim::Model model, std::initializer_list<AluCase> cases) {
    for (const AluCase& t : cases) {
        sim::Machine m(model);
        m.poke(0, t.opcode);
        m.cpu.a = t.a;
        m.cpu.b = t.b;
        m.cpu.f = static_cast<sim::Byte>(m.cpu.f | (t.carryIn ? sim::FlagCY : 0));
        m.step();
        const bool onB = t.opcode == INR || t.opcode == DCR;
        SCOPED_TRACE(testing::Message() << "opcode " << std::hex << int(t.opcode) << " a " << int(t.a) << " b "
                                        << int(t.b) << " carry " << t.carryIn);
        EXPECT_EQ(onB ? m.cpu.b : m.cpu.a, t.result);
        if (t.opcode == CMP) {
            EXPECT_EQ(m.cpu.a, t.a);
        }
        EXPECT_EQ(letters(m.cpu.f & MainFlags), letters(flagBits(t.flags)));
    }
}

TEST(Alu, AddSubtractCompareIncrementDecrementAtTheEdges) {
    runCases(sim::Model::I8085, {
        {ADD, 0x00, 0x00, false, 0x00, "ZP"},
        {ADD, 0x0F, 0x01, false, 0x10, "A"},
        {ADD, 0x10, 0x0F, false, 0x1F, ""},
        {ADD, 0x7F, 0x01, false, 0x80, "SA"},
        {ADD, 0x80, 0x80, false, 0x00, "ZPC"},
        {ADD, 0xFF, 0x01, false, 0x00, "ZAPC"},
        {ADD, 0x0F, 0x01, true,  0x10, "A"},     // ADD ignores the carry
        {ADC, 0xFF, 0x00, true,  0x00, "ZAPC"},
        {ADC, 0x0E, 0x01, true,  0x10, "A"},
        {ADC, 0x7F, 0x00, true,  0x80, "SA"},
        // A - B is A + ~B + 1: AC is that addition's carry out of bit 3,
        // CY the borrow.
        {SUB, 0x00, 0x01, false, 0xFF, "SPC"},
        {SUB, 0x10, 0x01, false, 0x0F, "P"},
        {SUB, 0x80, 0x01, false, 0x7F, ""},
        {SUB, 0x05, 0x05, false, 0x00, "ZAP"},
        {SUB, 0xFF, 0x0F, true,  0xF0, "SAP"},   // SUB ignores the carry
        {SBB, 0x00, 0x00, true,  0xFF, "SPC"},
        {SBB, 0x10, 0x0F, true,  0x00, "ZP"},
        {SBB, 0x80, 0x7F, false, 0x01, ""},
        {CMP, 0x7F, 0x80, false, 0x7F, "SAPC"},
        {CMP, 0xFF, 0xFF, false, 0xFF, "ZAP"},
        {CMP, 0x00, 0x01, false, 0x00, "SPC"},
        // INR and DCR leave CY as it was.
        {INR, 0x00, 0xFF, true,  0x00, "ZAPC"},
        {INR, 0x00, 0x0F, false, 0x10, "A"},
        {INR, 0x00, 0x7F, false, 0x80, "SA"},
        {INR, 0x00, 0x10, false, 0x11, "P"},
        {DCR, 0x00, 0x00, false, 0xFF, "SP"},
        {DCR, 0x00, 0x10, true,  0x0F, "PC"},
        {DCR, 0x00, 0x01, false, 0x00, "ZAP"},
        {DCR, 0x00, 0x80, false, 0x7F, ""},
    });
}

TEST(Alu, LogicClearsTheCarryAndSetsAuxiliaryCarryByModel) {
    runCases(sim::Model::I8085, {
        {ANA, 0xF0, 0x0F, true, 0x00, "ZAP"},  // 8085: AC is set by every AND
        {ANA, 0xFF, 0x81, true, 0x81, "SAP"},
        {XRA, 0xFF, 0xFF, true, 0x00, "ZP"},
        {XRA, 0x0F, 0x01, true, 0x0E, ""},
        {ORA, 0x80, 0x01, true, 0x81, "SP"},
        {ORA, 0x00, 0x00, true, 0x00, "ZP"},
    });
    runCases(sim::Model::I8080, {
        {ANA, 0x08, 0x00, true, 0x00, "ZAP"},  // 8080: AC is bit 3 of A OR bit 3 of the operand
        {ANA, 0x00, 0x08, true, 0x00, "ZAP"},
        {ANA, 0xF7, 0xF7, true, 0xF7, "S"},
        {XRA, 0x0F, 0x01, true, 0x0E, ""},
    });
}

}  // namespace
