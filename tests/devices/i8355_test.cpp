// The 8355/8755: each port bit follows its data direction register, RESET
// makes every bit an input, and the ROM holds what was programmed.
#include <gtest/gtest.h>

#include <vector>

#include "devices/i8355.h"

namespace {

using devices::Byte;
using devices::I8355;

// Register numbers as read() and write() take them: the two port latches, then the two data
// direction registers.
constexpr unsigned PortA = 0, PortB = 1, DdrA = 2, DdrB = 3;

TEST(I8355Ports, EachBitFollowsItsDirection) {
    struct Case {
        const char* name;
        unsigned port, ddr;
        Byte direction;
        Byte read;     // latch 33H, pins 0FH
        // What the chip drives on the pins, where an input bit shows as 1; e.g. B with direction
        // 0FH drives latch bits 3H low and 1s high: F3H.
        Byte outputs;
    };
    constexpr Case cases[] = {
        {"A all inputs: the pins, nothing driven", PortA, DdrA, 0x00, 0x0F, 0xFF},
        {"A all outputs: the latch", PortA, DdrA, 0xFF, 0x33, 0x33},
        {"A high nibble out, low in", PortA, DdrA, 0xF0, 0x3F, 0x3F},
        {"B low nibble out, high in", PortB, DdrB, 0x0F, 0x03, 0xF3},
    };
    for (const Case& c : cases) {
        I8355 chip;
        // Latch and pins are set before the direction, so the direction alone decides each bit's
        // source.
        chip.write(c.port, 0x33, 0);
        chip.setPins(static_cast<I8355::Port>(c.port), 0x0F);
        chip.write(c.ddr, c.direction, 0);
        EXPECT_EQ(chip.read(c.port, 0), c.read) << c.name;
        EXPECT_EQ(chip.outputs(static_cast<I8355::Port>(c.port)), c.outputs) << c.name;
    }
}

TEST(I8355Ports, ResetMakesEveryBitAnInput) {
    I8355 chip;
    chip.write(PortB, 0x55, 0);
    chip.write(DdrB, 0xFF, 0);
    chip.setPins(I8355::PortB, 0xAA);
    // Before this, B drove 55H on every bit; afterwards reads give the pins' AAH and nothing is
    // driven.
    chip.reset(0);
    EXPECT_EQ(chip.read(PortB, 0), 0xAA);
    EXPECT_EQ(chip.outputs(I8355::PortB), 0xFF);
}

TEST(I8355Rom, HoldsTheImageAndWrapsAt2K) {
    I8355 chip;
    std::vector<Byte> image(3000, 0);
    image[0] = 0xC3;
    image[2047] = 0x76;
    image[2048] = 0x11;  // beyond the chip: not taken
    // Only the first 2048 bytes are taken, so image[2048] never appears.
    chip.program(image);
    EXPECT_EQ(chip.readMemory(0x0000), 0xC3);
    EXPECT_EQ(chip.readMemory(0x07FF), 0x76);
    // Addresses wrap modulo 2048, so 0800H reads byte 0.
    EXPECT_EQ(chip.readMemory(0x0800), 0xC3) << "A10 and up are the board's decoding";
}

}  // namespace
