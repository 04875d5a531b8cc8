// The 8279: the display RAM's commands (auto-increment, inhibit, clear
// codes, DU), blanking and right entry, the FIFO with its status, IRQ,
// overrun and underrun, and the keyboard scan's debounce under 2-key
// lockout and N-key rollover, worked out from the data sheet's command
// descriptions. CLK is the processor's clock; the keyboard tests program
// the prescaler to 2 and resynchronise with a clear-all, so a row is
// scanned every 2 x 64 = 128 T-states: row r at 128(r + 1) + 1024k.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "devices/i8279.h"

namespace {

using devices::Byte;
using devices::I8279;

constexpr unsigned Data = 0, CommandStatus = 1;

// A script: Cxx a command, Wxx a data write, Rxx a data read that must
// give xx, Sxx a status read that must give xx, Tn the time n from now on.
std::string play(I8279& chip, const std::string& script) {
    std::string reads;
    std::uint64_t now = 0;
    std::size_t at = 0;
    while (at < script.size()) {
        const std::size_t end = script.find(' ', at);
        const std::string step = script.substr(at, end - at);
        at = end == std::string::npos ? script.size() : end + 1;
        const unsigned long value = std::stoul(step.substr(1), nullptr, step[0] == 'T' ? 10 : 16);
        char text[8];
        switch (step[0]) {
        case 'C': chip.write(CommandStatus, static_cast<Byte>(value), now); break;
        case 'W': chip.write(Data, static_cast<Byte>(value), now); break;
        case 'T': now = value; break;
        case 'S':
            std::snprintf(text, sizeof text, "S%02X ", chip.read(CommandStatus, now));
            reads += text;
            break;
        default:
            std::snprintf(text, sizeof text, "R%02X ", chip.read(Data, now));
            reads += text;
            break;
        }
    }
    return reads;
}

std::string expectedReads(const std::string& script) {
    std::string reads;
    for (std::size_t at = 0; at < script.size(); ++at) {
        if ((script[at] == 'R' || script[at] == 'S') && (at == 0 || script[at - 1] == ' ')) {
            reads += script.substr(at, 3) + " ";
        }
    }
    return reads;
}

TEST(I8279Display, RamCommandsAsTheDataSheetDescribesThem) {
    struct Case {
        const char* name;
        const char* script;
    };
    constexpr Case cases[] = {
        {"write with auto-increment, read back with it", "C90 W11 W22 W33 C70 R11 R22 R33"},
        {"without auto-increment the address stays", "C80 W11 W22 C60 R22 R22"},
        {"write and read at an address", "C85 W44 C65 R44 C64 R00"},
        {"the address wraps from 15 to 0", "C9F WAA WBB C60 RBB C6F RAA"},
        {"IW A keeps bits 7-4", "C90 WFF CA8 C80 W00 C60 RF0"},
        {"IW B keeps bits 3-0", "C90 WFF CA4 C80 W00 C60 R0F"},
        {"clear code 10: every byte 20H", "C90 W11 CD8 C6F R20"},
        {"clear code 11: every byte FFH", "C90 W11 CDC C6F RFF"},
        {"clear code 0X: zeros", "C90 W11 CD4 C60 R00"},
        {"CA clears with the code though D4 is 0", "C90 W11 CC9 C60 R20"},
        {"D4 0 and no CA clears nothing", "C90 W11 CC8 C60 R11"},
        {"DU while a clear goes on: writes are lost; 16 internal clocks",
         "T0 CD0 S80 C80 W11 T495 S80 W22 C60 R00 T496 S00 C80 W33 C60 R33"},
        {"a read FIFO command turns data reads to the FIFO, a read display command back", "C90 W77 C40 R00 C60 R77"},
    };
    for (const Case& c : cases) {
        I8279 chip;
        EXPECT_EQ(play(chip, c.script), expectedReads(c.script)) << c.name;
    }
}

TEST(I8279Display, BlankingShowsTheClearCodeInItsNibble) {
    I8279 chip;
    play(chip, "CDC T496 C80 W5A");  // clear code FFH, then 5AH at position 0
    EXPECT_EQ(chip.displayed(0), 0x5A);
    play(chip, "CA2");
    EXPECT_EQ(chip.displayed(0), 0xFA) << "BL A";
    play(chip, "CA1");
    EXPECT_EQ(chip.displayed(0), 0x5F) << "BL B";
    play(chip, "CA0");
    EXPECT_EQ(chip.displayed(0), 0x5A);
}

TEST(I8279Display, RightEntryFillsFromTheRightAndShiftsLeft) {
    I8279 chip;
    play(chip, "C10 W01 W02 W03");  // 8 characters, right entry
    EXPECT_EQ(chip.displayPositions(), 8u);
    const Byte expected[8] = {0, 0, 0, 0, 0, 0x01, 0x02, 0x03};
    for (unsigned position = 0; position < 8; ++position) {
        EXPECT_EQ(chip.displayed(position), expected[position]) << position;
    }
}

class I8279Keyboard : public ::testing::Test {
protected:
    I8279 chip;
    void SetUp() override {
        chip.setShift(false);
        chip.setControl(false);
        chip.write(CommandStatus, 0x22, 0);  // prescaler 2
        chip.write(CommandStatus, 0xC1, 0);  // clear all: the scan starts over
    }
    void press(unsigned scanLine, unsigned returnLine, std::uint64_t now) { chip.setKey(scanLine, returnLine, true, now); }
    void release(unsigned scanLine, unsigned returnLine, std::uint64_t now) {
        chip.setKey(scanLine, returnLine, false, now);
    }
    unsigned fifoCount(std::uint64_t now) { return chip.read(CommandStatus, now) & 7u; }
};

TEST_F(I8279Keyboard, KeyEntersTwoKeyboardScansAfterItIsFoundAndRaisesIrq) {
    // Found by row 2's scan at 384; the debounce waits two whole keyboard
    // scans of 8 x 128 T-states and enters it at row 2's scan at 2432 (at
    // 100 kHz inside: 10.24 ms, the data sheet's debounce time of 10.3 ms
    // less a row's scan).
    press(2, 5, 0);
    EXPECT_EQ(chip.nextEvent(), 128u) << "a key closed: the next row scan is an event";
    chip.advanceTo(384);
    EXPECT_EQ(chip.nextEvent(), 512u);
    chip.advanceTo(2431);
    EXPECT_FALSE(chip.irq.level()) << "not at row 2's second scan, 1408";
    chip.advanceTo(2432);
    EXPECT_TRUE(chip.irq.level()) << "debounced at row 2's third scan";
    EXPECT_EQ(chip.read(CommandStatus, 2432), 0x01);
    EXPECT_EQ(chip.read(Data, 2432), 2 * 8 + 5);
    EXPECT_FALSE(chip.irq.level()) << "the FIFO is empty again";
    EXPECT_EQ(chip.nextEvent(), devices::NoEvent) << "a held key, already entered, changes nothing";
    chip.advanceTo(100000);
    EXPECT_EQ(fifoCount(100000), 0u) << "no repeat while held";
    release(2, 5, 100000);
    press(2, 5, 102000);
    chip.advanceTo(110000);
    EXPECT_EQ(fifoCount(110000), 1u) << "released and pressed again: entered again";
}

TEST_F(I8279Keyboard, ShiftAndControlAreStoredWithTheKey) {
    chip.setShift(true);
    chip.setControl(true);
    press(7, 7, 0);
    chip.advanceTo(5000);
    EXPECT_EQ(chip.read(Data, 5000), 0xC0 | 0x3F);
}

TEST_F(I8279Keyboard, FifoKeepsEightInOrderAndFlagsOverrunAndUnderrun) {
    std::uint64_t now = 0;
    for (unsigned key = 0; key < 9; ++key) {
        press(key % 8, key / 8 + 1, now);
        now += 3500;  // three scans of its row
        release(key % 8, key / 8 + 1, now);
        now += 2500;
    }
    chip.advanceTo(now);
    EXPECT_EQ(chip.read(CommandStatus, now), 0x20 | 0x08) << "O and F; NNN wraps to 0 at eight";
    for (unsigned key = 0; key < 8; ++key) EXPECT_EQ(chip.read(Data, now), key * 8 + 1) << key;
    EXPECT_EQ(chip.read(CommandStatus, now), 0x20) << "the ninth was lost";
    chip.read(Data, now);
    EXPECT_EQ(chip.read(CommandStatus, now), 0x30) << "U: read when empty";
    chip.write(CommandStatus, 0xC2, now);  // CF
    EXPECT_EQ(chip.read(CommandStatus, now), 0x00);
}

TEST_F(I8279Keyboard, ClearFifoCommandEmptiesItAndDropsIrq) {
    press(0, 0, 0);
    chip.advanceTo(3000);
    ASSERT_TRUE(chip.irq.level());
    chip.write(CommandStatus, 0xC2, 3000);
    EXPECT_FALSE(chip.irq.level());
    EXPECT_EQ(fifoCount(3000), 0u);
}

TEST_F(I8279Keyboard, TwoKeyLockoutEntersOnlyTheKeyLeftClosed) {
    press(0, 1, 0);
    press(1, 3, 0);
    chip.advanceTo(2000);
    EXPECT_EQ(fifoCount(2000), 0u) << "both closed: neither";
    release(1, 3, 2000);
    chip.advanceTo(2175);
    EXPECT_EQ(fifoCount(2175), 0u);
    chip.advanceTo(2176);
    EXPECT_EQ(chip.read(Data, 2176), 0x01) << "row 0's next scan enters the one left";
    chip.advanceTo(9000);
    EXPECT_EQ(fifoCount(9000), 0u);
}

TEST_F(I8279Keyboard, TwoKeyLockoutHoldsASecondKeyUntilTheFirstIsReleased) {
    press(0, 1, 0);
    chip.advanceTo(2500);  // entered at 2176
    press(1, 3, 2500);     // found at 3328, debounced by 5376
    chip.advanceTo(6000);
    EXPECT_EQ(fifoCount(6000), 1u);
    release(0, 1, 6000);
    chip.advanceTo(6399);
    EXPECT_EQ(fifoCount(6399), 1u);
    chip.advanceTo(6400);
    EXPECT_EQ(chip.read(Data, 6400), 0x01);
    EXPECT_EQ(chip.read(Data, 6400), 0x0B) << "row 1's scan after the release";
}

TEST_F(I8279Keyboard, NKeyRolloverEntersEveryKeyAsItIsDebounced) {
    chip.write(CommandStatus, 0x02, 0);  // encoded scan, N-key rollover
    press(1, 3, 0);
    press(0, 1, 0);
    chip.advanceTo(2303);
    EXPECT_EQ(chip.read(Data, 2303), 0x01) << "row 0 debounced first, at 2176";
    EXPECT_EQ(chip.read(Data, 2304), 0x0B);
}

TEST_F(I8279Keyboard, SpecialErrorModeFlagsKeysPressedTogetherAndStopsTheFifo) {
    chip.write(CommandStatus, 0x02, 0);  // N-key rollover
    chip.write(CommandStatus, 0xF0, 0);  // end interrupt/error mode set: E
    press(1, 3, 0);
    press(0, 1, 0);
    chip.advanceTo(2176);
    EXPECT_TRUE(chip.irq.level());
    EXPECT_EQ(chip.read(CommandStatus, 2176), 0x40) << "S/E, nothing in the FIFO";
    chip.advanceTo(4000);
    EXPECT_EQ(chip.read(CommandStatus, 4000), 0x40) << "no further writing into the FIFO";
    chip.write(CommandStatus, 0xC2, 4000);  // clear with CF
    EXPECT_EQ(chip.read(CommandStatus, 4000), 0x00);
    EXPECT_FALSE(chip.irq.level());
}

TEST_F(I8279Keyboard, DecodedScanHasFourRows) {
    chip.write(CommandStatus, 0x01, 0);  // decoded scan, 2-key lockout
    EXPECT_EQ(chip.displayPositions(), 4u);
    press(5, 0, 0);
    chip.advanceTo(10000);
    EXPECT_EQ(fifoCount(10000), 0u) << "no scan line 5";
    release(5, 0, 10000);
    press(3, 2, 10000);  // rows every 128, four of them: row 3 at 10240, 10752 and 11264
    chip.advanceTo(11263);
    EXPECT_EQ(fifoCount(11263), 0u);
    chip.advanceTo(11264);
    EXPECT_EQ(fifoCount(11264), 1u);
}

TEST_F(I8279Keyboard, StrobedInputEntersTheReturnLinesOnEachStrobe) {
    chip.strobe(0xA5, 0);
    EXPECT_FALSE(chip.irq.level()) << "a keyboard mode takes no strobes";
    chip.write(CommandStatus, 0x06, 0);  // strobed input, encoded display scan
    press(0, 0, 0);
    chip.advanceTo(5000);
    EXPECT_FALSE(chip.irq.level()) << "no keyboard is scanned";
    chip.strobe(0xA5, 5000);
    chip.strobe(0x3C, 5001);
    EXPECT_TRUE(chip.irq.level());
    EXPECT_EQ(chip.read(CommandStatus, 5001), 0x02);
    EXPECT_EQ(chip.read(Data, 5001), 0xA5);
    EXPECT_EQ(chip.read(Data, 5001), 0x3C);
    EXPECT_FALSE(chip.irq.level());
}

TEST_F(I8279Keyboard, SensorMatrixImagesTheReturnLinesAndInterruptsOnAChange) {
    // Rows are written as scanned, open sensors reading 1 (the pull-ups);
    // a scan of all eight rows that changed a byte raises IRQ at row 7
    // (T-state 1024 + 1024k) and holds the RAM until the end interrupt.
    chip.write(CommandStatus, 0x04, 0);  // encoded sensor matrix
    chip.advanceTo(1023);
    EXPECT_FALSE(chip.irq.level());
    chip.advanceTo(1024);
    EXPECT_TRUE(chip.irq.level()) << "the first scan changed every byte";
    chip.write(CommandStatus, 0x50, 1024);  // read the sensor RAM from row 0, AI
    for (int row = 0; row < 8; ++row) EXPECT_EQ(chip.read(Data, 1024), 0xFF) << row;
    EXPECT_TRUE(chip.irq.level()) << "with AI only the end interrupt drops IRQ";
    chip.write(CommandStatus, 0xE0, 1024);
    EXPECT_FALSE(chip.irq.level());

    press(2, 5, 1100);
    chip.advanceTo(2047);
    EXPECT_FALSE(chip.irq.level());
    chip.advanceTo(2048);
    EXPECT_TRUE(chip.irq.level());
    chip.write(CommandStatus, 0x42, 2048);  // row 2, no AI
    EXPECT_EQ(chip.read(Data, 2048), 0xDF) << "return line 5 low";
    EXPECT_FALSE(chip.irq.level()) << "without AI the read drops IRQ";

    release(2, 5, 2100);
    chip.advanceTo(5000);
    EXPECT_EQ(chip.read(Data, 5000), 0xDF) << "no writes before the end interrupt";
    chip.write(CommandStatus, 0xE0, 5000);
    chip.advanceTo(6143);
    EXPECT_FALSE(chip.irq.level());
    chip.advanceTo(6144);
    EXPECT_TRUE(chip.irq.level());
    EXPECT_EQ(chip.read(Data, 6144), 0xFF);
}

TEST_F(I8279Keyboard, ClearFifoInTheSensorMatrixModeDropsIrqAndReadsFromRowZero) {
    // CF clears the FIFO status, resets IRQ and sets the sensor RAM
    // pointer to row 0, in the sensor matrix mode as in the others.
    press(2, 5, 0);
    chip.write(CommandStatus, 0x04, 0);  // encoded sensor matrix
    chip.advanceTo(1024);
    ASSERT_TRUE(chip.irq.level()) << "the first scan changed every byte";
    chip.write(CommandStatus, 0x52, 1024);  // read the sensor RAM from row 2
    chip.write(CommandStatus, 0xC2, 1024);  // clear, CF
    EXPECT_FALSE(chip.irq.level());
    EXPECT_EQ(chip.read(Data, 1024), 0xFF) << "row 0, not row 2 (0DFH)";
}

TEST(I8279, ResetRestoresTheDataSheetsModeAndPrescaler) {
    I8279 chip;
    chip.write(CommandStatus, 0x1F, 0);  // 16 right, strobed input
    chip.write(CommandStatus, 0x22, 0);
    chip.reset(0);
    EXPECT_EQ(chip.displayPositions(), 16u);
    chip.setShift(false);
    chip.setControl(false);
    chip.setKey(0, 0, true, 0);
    // Prescaler 31: rows every 1984 T-states; row 0 at 1984, 17856 and 33728.
    chip.advanceTo(33727);
    EXPECT_FALSE(chip.irq.level());
    chip.advanceTo(33728);
    EXPECT_TRUE(chip.irq.level()) << "2-key lockout keyboard again";
}

}  // namespace
