// The 8255A: mode 0's directions from the control word, port C's bit
// set/reset, and the handshakes of modes 1 and 2 with port C's status as
// the data sheet lays it out (mode 1 input: PC3 INTR A, PC4 INTE A, PC5 IBF
// A; mode 1 output of port B: PC0 INTR B, PC1 /OBF B, PC2 INTE B; mode 2:
// PC3 INTR A, PC4 INTE 2, PC5 IBF A, PC6 INTE 1, PC7 /OBF A).
#include <gtest/gtest.h>

#include "devices/i8255.h"

namespace {

using devices::Byte;
using devices::I8255;

constexpr unsigned PortA = 0, PortB = 1, PortC = 2, Control = 3;

TEST(I8255Mode0, ControlWordSetsEachPortsDirection) {
    struct Case {
        const char* name;
        Byte controlWord;
        unsigned reg;
        Byte expected;  // pins 5AH everywhere, A5H written to every port
    };
    constexpr Case cases[] = {
        {"all inputs: A reads the pins", 0x9B, PortA, 0x5A},
        {"all inputs: C reads the pins", 0x9B, PortC, 0x5A},
        {"all outputs: A reads its latch", 0x80, PortA, 0xA5},
        {"all outputs: B reads its latch", 0x80, PortB, 0xA5},
        {"all outputs: C reads its latch", 0x80, PortC, 0xA5},
        {"A input only", 0x90, PortA, 0x5A},
        {"B input only", 0x82, PortB, 0x5A},
        {"C upper input, lower output", 0x88, PortC, 0x55},
        {"C lower input, upper output", 0x81, PortC, 0xAA},
    };
    for (const Case& c : cases) {
        I8255 chip;
        chip.write(Control, c.controlWord, 0);
        for (unsigned reg : {PortA, PortB, PortC}) chip.write(reg, 0xA5, 0);
        for (auto port : {I8255::PortA, I8255::PortB, I8255::PortC}) chip.setPins(port, 0x5A);
        EXPECT_EQ(chip.read(c.reg, 0), c.expected) << c.name;
    }
}

TEST(I8255Mode0, ModeSetClearsTheOutputLatches) {
    I8255 chip;
    chip.write(Control, 0x80, 0);
    chip.write(PortA, 0xA5, 0);
    EXPECT_EQ(chip.outputs(I8255::PortA), 0xA5);
    chip.write(Control, 0x80, 0);
    EXPECT_EQ(chip.outputs(I8255::PortA), 0x00);
    chip.write(Control, 0x9B, 0);
    EXPECT_EQ(chip.outputs(I8255::PortA), 0xFF) << "an input drives nothing";
}

TEST(I8255Mode0, BitSetResetChangesOnePortCBit) {
    struct Step {
        Byte word;
        Byte portC;
    };
    constexpr Step steps[] = {
        {0x0F, 0x80},  // bit 7 set
        {0x01, 0x81},  // bit 0 set
        {0x09, 0x91},  // bit 4 set
        {0x0E, 0x11},  // bit 7 reset
        {0x08, 0x01},  // bit 4 reset
    };
    I8255 chip;
    chip.write(Control, 0x80, 0);
    for (const Step& s : steps) {
        chip.write(Control, s.word, 0);
        EXPECT_EQ(chip.outputs(I8255::PortC), s.portC) << std::hex << int{s.word};
    }
}

TEST(I8255Mode1, StrobedInputLatchesRaisesIbfAndInterruptsWhenEnabled) {
    for (bool enabled : {true, false}) {
        I8255 chip;
        chip.write(Control, 0xB0, 0);                       // A mode 1 input, the rest outputs
        if (enabled) chip.write(Control, 0x09, 0);          // INTE A: PC4 set
        chip.setPins(I8255::PortA, 0x5A);
        chip.strobe(I8255::PortA);
        chip.setPins(I8255::PortA, 0x00);
        EXPECT_EQ(chip.intrA.level(), enabled);
        EXPECT_EQ(chip.read(PortC, 0), enabled ? 0x38 : 0x20) << "INTR A, INTE A, IBF A";
        EXPECT_EQ(chip.outputs(I8255::PortC) & 0x28, enabled ? 0x28 : 0x20) << "pins PC3 INTR, PC5 IBF";
        EXPECT_EQ(chip.read(PortA, 0), 0x5A) << "the byte latched by the strobe";
        EXPECT_FALSE(chip.intrA.level());
        EXPECT_EQ(chip.read(PortC, 0), enabled ? 0x10 : 0x00);
    }
}

TEST(I8255Mode1, StrobedOutputIsFullUntilAcknowledged) {
    I8255 chip;
    chip.write(Control, 0x84, 0);  // B mode 1 output, the rest mode 0 outputs
    chip.write(Control, 0x05, 0);  // INTE B: PC2 set
    EXPECT_EQ(chip.read(PortC, 0), 0x06) << "/OBF B high: empty";
    chip.write(PortB, 0x77, 0);
    EXPECT_EQ(chip.read(PortC, 0), 0x04) << "/OBF B low, no INTR B";
    EXPECT_EQ(chip.outputs(I8255::PortB), 0x77);
    EXPECT_EQ(chip.acknowledge(I8255::PortB), 0x77);
    EXPECT_TRUE(chip.intrB.level());
    EXPECT_EQ(chip.read(PortC, 0), 0x07);
    chip.write(PortB, 0x78, 0);
    EXPECT_FALSE(chip.intrB.level()) << "the write ends the request";
    chip.write(Control, 0x04, 0);  // INTE B reset
    chip.acknowledge(I8255::PortB);
    EXPECT_FALSE(chip.intrB.level());
}

TEST(I8255Mode2, PortAGoesBothWaysWithTwoInterruptEnables) {
    I8255 chip;
    chip.write(Control, 0xC0, 0);  // A mode 2
    chip.write(Control, 0x0D, 0);  // INTE 1: PC6 set
    chip.write(Control, 0x09, 0);  // INTE 2: PC4 set
    EXPECT_EQ(chip.read(PortC, 0), 0xD0) << "/OBF high, INTE 1, INTE 2";
    chip.write(PortA, 0x11, 0);
    EXPECT_EQ(chip.read(PortC, 0), 0x50) << "/OBF low";
    EXPECT_EQ(chip.outputs(I8255::PortA), 0xFF) << "driven only while ACK is low";
    EXPECT_EQ(chip.acknowledge(I8255::PortA), 0x11);
    EXPECT_TRUE(chip.intrA.level());
    EXPECT_EQ(chip.read(PortC, 0), 0xD8);
    chip.write(PortA, 0x22, 0);
    EXPECT_FALSE(chip.intrA.level());
    chip.setPins(I8255::PortA, 0x33);
    chip.strobe(I8255::PortA);
    EXPECT_TRUE(chip.intrA.level());
    EXPECT_EQ(chip.read(PortC, 0), 0x78) << "INTE 1, IBF, INTE 2, INTR; /OBF low";
    EXPECT_EQ(chip.read(PortA, 0), 0x33);
    EXPECT_FALSE(chip.intrA.level());
}

TEST(I8255, ResetMakesEveryPortAnInput) {
    I8255 chip;
    chip.write(Control, 0x80, 0);
    chip.write(PortA, 0x12, 0);
    chip.reset(0);
    chip.setPins(I8255::PortA, 0x34);
    EXPECT_EQ(chip.read(PortA, 0), 0x34);
    EXPECT_EQ(chip.outputs(I8255::PortA), 0xFF);
    EXPECT_EQ(chip.outputs(I8255::PortC), 0xFF);
}

}  // namespace
