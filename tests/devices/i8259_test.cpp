// The 8259A in the 8080/8085 mode: the CALL it puts on the bus for each
// address interval, fully nested priorities, masks, edge and level
// triggering, the EOI and rotation commands, automatic EOI, the register
// reads and the poll, and the special mask mode, from the data sheet.
#include <gtest/gtest.h>

#include <array>

#include "devices/i8259.h"

namespace {

using devices::Byte;
using devices::I8259;
using Bytes = std::array<Byte, 3>;

// A0 selects between the two registers: with A0 low a byte with bit 4 set is ICW1, and otherwise
// an OCW2 or OCW3; with A0 high the byte is the next ICW expected, or OCW1, the mask.
constexpr unsigned A0Low = 0, A0High = 1;

// Single chip, no ICW4; interval 4; routines from 2000H.
void initialise(I8259& chip, Byte icw1 = 0x16, Byte icw2 = 0x20) {
    chip.write(A0Low, icw1, 0);
    chip.write(A0High, icw2, 0);
}

// The level sits in bits 4-2 of the CALL's second byte only for an interval of 4. For example,
// with ICW1 16H, IR5 gives 14H, and 14H >> 2 & 7 is 5; every caller here programs an interval of
// 4.
unsigned acknowledgedLevel(I8259& chip) { return (chip.acknowledge()[1] >> 2) & 7u; }

TEST(I8259Call, AddressFromIcw1AndIcw2ForEachInterval) {
    struct Case {
        const char* name;
        Byte icw1, icw2;
        unsigned level;
        Bytes expected;
    };
    constexpr Case cases[] = {
        {"interval 4: A7-A5 from ICW1, the level in A4-A2", 0xF6, 0x30, 3, {0xCD, 0xEC, 0x30}},
        {"interval 4, IR0", 0x16, 0x20, 0, {0xCD, 0x00, 0x20}},
        {"interval 8: A7-A6 from ICW1, the level in A5-A3", 0xD2, 0x10, 3, {0xCD, 0xD8, 0x10}},
        {"interval 8, IR7", 0x12, 0x10, 7, {0xCD, 0x38, 0x10}},
    };
    for (const Case& c : cases) {
        I8259 chip;
        initialise(chip, c.icw1, c.icw2);
        chip.setRequest(c.level, true);
        EXPECT_TRUE(chip.intr.level()) << c.name;
        EXPECT_EQ(chip.acknowledge(), c.expected) << c.name;
    }
}

TEST(I8259Priority, FullyNestedServesTheHighestAndHoldsBackLowerOnes) {
    I8259 chip;
    initialise(chip);
    chip.setRequest(5, true);
    chip.setRequest(2, true);
    // IR2 is served before IR5 even though IR5 was raised first, because priority, not arrival
    // order, decides.
    EXPECT_EQ(acknowledgedLevel(chip), 2u);
    EXPECT_FALSE(chip.intr.level()) << "IR5 waits while IR2 is in service";
    chip.setRequest(1, true);
    EXPECT_TRUE(chip.intr.level()) << "IR1 is above IR2: it nests";
    EXPECT_EQ(acknowledgedLevel(chip), 1u);
    // 06H is IR1 and IR2 together, so the nested service keeps both bits set.
    EXPECT_EQ(chip.inService(), 0x06);
    chip.write(A0Low, 0x20, 0);  // non-specific EOI: the highest in service
    EXPECT_EQ(chip.inService(), 0x04);
    EXPECT_FALSE(chip.intr.level());
    chip.write(A0Low, 0x20, 0);
    EXPECT_TRUE(chip.intr.level());
    EXPECT_EQ(acknowledgedLevel(chip), 5u);
}

TEST(I8259Priority, MaskedLevelsDoNotRequest) {
    I8259 chip;
    initialise(chip);
    chip.write(A0High, 0x04, 0);  // OCW1: IR2 masked
    chip.setRequest(2, true);
    EXPECT_FALSE(chip.intr.level());
    EXPECT_EQ(chip.read(A0High, 0), 0x04);
    chip.write(A0High, 0x00, 0);
    // Unmasking alone raises INTR again with no new edge, so the IRR bit was never cleared.
    EXPECT_TRUE(chip.intr.level()) << "the request was kept while masked";
}

TEST(I8259Priority, RotationAndSetPriorityMoveTheLowestLevel) {
    struct Case {
        const char* name;
        Byte command;      // OCW2 given while IR2 is in service
        unsigned first;    // then IR1 and IR4 request: served first
    };
    constexpr Case cases[] = {
        {"non-specific EOI keeps IR0 highest", 0x20, 1},
        {"rotate on non-specific EOI: IR2 becomes the lowest", 0xA0, 4},
        {"rotate on specific EOI of IR2", 0xE2, 4},
        {"set priority: IR3 lowest, IR4 highest (IR2 stays in service but below)", 0xC3, 4},
    };
    for (const Case& c : cases) {
        I8259 chip;
        initialise(chip);
        chip.setRequest(2, true);
        acknowledgedLevel(chip);
        chip.write(A0Low, c.command, 0);
        chip.setRequest(1, true);
        chip.setRequest(4, true);
        EXPECT_EQ(acknowledgedLevel(chip), c.first) << c.name;
    }
}

TEST(I8259Trigger, EdgeNeedsANewRiseLevelRequestsWhileHigh) {
    for (bool level : {false, true}) {
        I8259 chip;
        // ICW1 1EH differs from 16H only in bit 3, LTIM, which selects level triggering.
        initialise(chip, level ? 0x1E : 0x16);
        chip.setRequest(3, true);
        acknowledgedLevel(chip);
        chip.write(A0Low, 0x63, 0);  // specific EOI of IR3
        EXPECT_EQ(chip.intr.level(), level) << (level ? "level: still high, still requesting" : "edge: no new rise");
        chip.setRequest(3, false);
        chip.setRequest(3, true);
        EXPECT_TRUE(chip.intr.level());
    }
}

TEST(I8259Trigger, EdgeSenseIsResetByIcw1) {
    I8259 chip;
    chip.setRequest(6, true);
    // Initialising clears the edge memory, so an IR line already high does not count as a rise.
    initialise(chip);
    EXPECT_FALSE(chip.intr.level()) << "an IR high before ICW1 must rise again";
}

TEST(I8259Trigger, RequestGoneBeforeInterruptAcknowledgeGivesIr7NotInService) {
    I8259 chip;
    initialise(chip);
    chip.setRequest(4, true);
    chip.setRequest(4, false);
    // IR4 falls before INTA, so the chip answers with the IR7 CALL: 7 << 2 gives 1CH in the low
    // byte. It sets no in-service bit, as the next line checks.
    EXPECT_EQ(chip.acknowledge(), (Bytes{0xCD, 0x1C, 0x20}));
    EXPECT_EQ(chip.inService(), 0x00);
}

TEST(I8259Eoi, AutomaticEoiLeavesNothingInService) {
    I8259 chip;
    // ICW1 17H has IC4 set, so a third byte, ICW4, is expected at A0 high after ICW2.
    chip.write(A0Low, 0x17, 0);   // ICW4 follows
    chip.write(A0High, 0x20, 0);
    chip.write(A0High, 0x02, 0);  // ICW4: AEOI, 8080/8085 mode
    chip.setRequest(5, true);
    EXPECT_EQ(acknowledgedLevel(chip), 5u);
    EXPECT_EQ(chip.inService(), 0x00);
    chip.setRequest(6, true);
    EXPECT_TRUE(chip.intr.level()) << "nothing holds IR6 back";
}

TEST(I8259Eoi, RotateInAutomaticEoiModeMakesEachServedLevelTheLowest) {
    for (bool rotate : {false, true}) {
        I8259 chip;
        chip.write(A0Low, 0x17, 0);
        chip.write(A0High, 0x20, 0);
        chip.write(A0High, 0x02, 0);                  // AEOI
        chip.write(A0Low, rotate ? 0x80 : 0x00, 0);   // OCW2: rotate in AEOI mode set or clear
        chip.setRequest(2, true);
        acknowledgedLevel(chip);
        chip.setRequest(1, true);
        chip.setRequest(4, true);
        // With rotation, the served IR2 becomes the lowest, so IR3 and then IR4 rank above IR1.
        EXPECT_EQ(acknowledgedLevel(chip), rotate ? 4u : 1u);
    }
}

TEST(I8259Reading, IrrIsrImrAndThePoll) {
    I8259 chip;
    initialise(chip);
    // Mask IR7 only; 8AH below is IR1, IR3 and IR7, so the IRR read shows masked requests too.
    chip.write(A0High, 0x80, 0);
    chip.setRequest(1, true);
    chip.setRequest(3, true);
    chip.setRequest(7, true);
    EXPECT_EQ(chip.read(A0Low, 0), 0x8A) << "IRR after ICW1, masked levels included";
    acknowledgedLevel(chip);
    chip.write(A0Low, 0x0B, 0);  // OCW3: read ISR
    // IR1 was acknowledged, so the ISR is 02H and the IRR drops to 88H.
    EXPECT_EQ(chip.read(A0Low, 0), 0x02);
    chip.write(A0Low, 0x0A, 0);  // OCW3: read IRR
    EXPECT_EQ(chip.read(A0Low, 0), 0x88);
    EXPECT_EQ(chip.read(A0High, 0), 0x80);
    chip.write(A0Low, 0x20, 0);
    chip.write(A0Low, 0x0C, 0);  // OCW3: poll
    // After the EOI, IR3 is the highest unmasked request: bit 7 set plus level 3 gives 83H, and
    // IR3 enters service (08H).
    EXPECT_EQ(chip.read(A0Low, 0), 0x83) << "I and the level, taken as an acknowledge";
    EXPECT_EQ(chip.inService(), 0x08);
    EXPECT_EQ(chip.read(A0Low, 0), 0x80) << "the next read is the IRR again";
    chip.write(A0Low, 0x0C, 0);
    // IR7 is masked and nothing else requests, so the poll byte is zero.
    EXPECT_EQ(chip.read(A0Low, 0), 0x00) << "nothing to poll: I clear";
}

TEST(I8259SpecialMask, MaskedLevelInServiceNoLongerHoldsBackLowerOnes) {
    for (bool special : {false, true}) {
        I8259 chip;
        initialise(chip);
        chip.setRequest(5, true);
        acknowledgedLevel(chip);
        chip.write(A0High, 0x20, 0);                   // mask IR5, the level in service
        chip.write(A0Low, special ? 0x68 : 0x48, 0);   // OCW3: special mask mode set or reset
        chip.setRequest(6, true);
        // In the normal mask mode, IR5 in service blocks the lower IR6 even though IR5 is masked;
        // special mask mode lifts that block.
        EXPECT_EQ(chip.intr.level(), special);
    }
}

}  // namespace
