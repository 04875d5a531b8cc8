// DAA after ADD or ADC of two packed BCD bytes gives their decimal sum, with
// CY for a sum past 99: every pair of valid BCD bytes, with and without a
// carry in. And the corrections on their own, at the edges.
#include <gtest/gtest.h>

#include "machine_fixture.h"

namespace {

sim::Byte bcd(int value) { return static_cast<sim::Byte>((value / 10) << 4 | (value % 10)); }

TEST(DecimalAdjust, EverySumOfTwoBcdBytes) {
    for (sim::Model model : {sim::Model::I8085, sim::Model::I8080}) {
        for (int carry = 0; carry <= 1; ++carry) {
            for (int x = 0; x < 100; ++x) {
                for (int y = 0; y < 100; ++y) {
                    sim::Machine m(model);
                    simtest::loadProgram(m, {0x88, 0x27});  // ADC B; DAA
                    m.cpu.a = bcd(x);
                    m.cpu.b = bcd(y);
                    m.cpu.f = static_cast<sim::Byte>(m.cpu.f | carry);
                    m.step();
                    m.step();
                    const int sum = x + y + carry;
                    ASSERT_EQ(m.cpu.a, bcd(sum % 100)) << x << " + " << y << " + " << carry;
                    ASSERT_EQ((m.cpu.f & sim::FlagCY) != 0, sum >= 100) << x << " + " << y << " + " << carry;
                    ASSERT_EQ((m.cpu.f & sim::FlagZ) != 0, sum % 100 == 0) << x << " + " << y << " + " << carry;
                }
            }
        }
    }
}

struct AdjustCase {
    sim::Byte a;
    const char* flagsIn;
    sim::Byte result;
    const char* flags;
};

TEST(DecimalAdjust, CorrectionsAndTheirFlags) {
    const AdjustCase cases[] = {
        {0x9A, "",   0x00, "ZAPC"},  // both digits corrected: 9A + 66, carry out of both halves
        {0x0F, "",   0x15, "A"},     // low digit above 9: + 06, carry out of bit 3
        {0x15, "A",  0x1B, "P"},     // AC asks for + 06 although the digit is valid
        {0x00, "C",  0x60, "PC"},    // CY asks for + 60 and stays set
        {0xA0, "",   0x00, "ZPC"},   // high digit above 9: + 60
        {0x99, "",   0x99, "SP"},    // already valid: nothing to do
        {0x9F, "",   0x05, "APC"},   // 9 with a low digit above 9 needs + 66
    };
    for (const AdjustCase& t : cases) {
        sim::Machine m(sim::Model::I8085);
        m.poke(0, 0x27);
        m.cpu.a = t.a;
        m.cpu.f = simtest::flagBits(t.flagsIn);
        m.step();
        SCOPED_TRACE(testing::Message() << "A " << std::hex << int(t.a) << " flags " << t.flagsIn);
        EXPECT_EQ(m.cpu.a, t.result);
        EXPECT_EQ(simtest::letters(m.cpu.f & simtest::MainFlags), simtest::letters(simtest::flagBits(t.flags)));
    }
}

}  // namespace
