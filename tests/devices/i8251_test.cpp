// The 8251A in asynchronous mode: a character's time from the mode word
// (start bit, data bits, parity, stop bits, each bit as long as the baud
// rate factor), TxRDY, TxEMPTY and RxRDY as the data sheet defines the
// pins and the status bits, /CTS holding the transmitter, overrun and the
// error reset, /RTS and /DTR, and the internal reset. The serial clock is
// the processor's here: one clock edge a T-state.
#include <gtest/gtest.h>

#include <string>

#include "devices/i8251.h"

namespace {

using devices::Byte;
using devices::I8251;

constexpr unsigned Data = 0, Control = 1;
constexpr Byte TxEnRxEDtrRts = 0x27, ErrorReset = 0x10;

struct Received {
    std::string characters;
    std::uint64_t* clock = nullptr;
    std::uint64_t lastAt = 0;
};

void collect(void* context, Byte character) {
    auto* received = static_cast<Received*>(context);
    received->characters += static_cast<char>(character);
    received->lastAt = *received->clock;
}

class I8251Test : public ::testing::Test {
protected:
    I8251 chip;
    Received received;
    std::uint64_t now = 0;
    void SetUp() override {
        received.clock = &now;
        chip.connectTxd(collect, &received);
        chip.setCts(false, 0);
    }
    void setUp(Byte mode) {
        chip.write(Control, mode, now);
        chip.write(Control, TxEnRxEDtrRts, now);
    }
    void runTo(std::uint64_t time) {
        now = time;
        chip.advanceTo(time);
    }
    Byte status() { return chip.read(Control, now); }
};

TEST_F(I8251Test, CharacterTakesItsFramesTime) {
    struct Case {
        const char* name;
        Byte mode;
        std::uint64_t clocks;
        Byte sent, arrives;
    };
    constexpr Case cases[] = {
        {"x16, 8 bits, no parity, 1 stop: 16 x 10", 0x4E, 160, 'A', 'A'},
        {"x1, 8 bits, no parity, 1 stop: 10", 0x4D, 10, 'A', 'A'},
        {"x16, 8 bits, even parity, 1 stop: 16 x 11", 0x7E, 176, 'A', 'A'},
        {"x64, 8 bits, 2 stop: 64 x 11", 0xCF, 704, 'A', 'A'},
        {"x16, 7 bits, 1.5 stop: 16 x 8 + 24", 0x8A, 152, 0xC1, 0x41},
        {"x16, 5 bits, 1 stop: 16 x 7, the top bits dropped", 0x42, 112, 0xFF, 0x1F},
    };
    for (const Case& c : cases) {
        I8251 one;
        Received seen;
        std::uint64_t clock = 0;
        seen.clock = &clock;
        one.connectTxd(collect, &seen);
        one.setCts(false, 0);
        one.write(Control, c.mode, 0);
        one.write(Control, TxEnRxEDtrRts, 0);
        one.write(Data, c.sent, 0);
        EXPECT_EQ(one.nextEvent(), c.clocks) << c.name;
        clock = c.clocks - 1;
        one.advanceTo(clock);
        EXPECT_EQ(seen.characters, "") << c.name;
        clock = c.clocks;
        one.advanceTo(clock);
        EXPECT_EQ(seen.characters, std::string(1, static_cast<char>(c.arrives))) << c.name;

        // The same frame on the way in.
        one.receive(c.sent, clock);
        one.advanceTo(2 * c.clocks - 1);
        EXPECT_FALSE(one.rxRdy.level()) << c.name;
        one.advanceTo(2 * c.clocks);
        EXPECT_TRUE(one.rxRdy.level()) << c.name;
        EXPECT_EQ(one.read(Data, 2 * c.clocks), c.arrives) << c.name;
    }
}

TEST_F(I8251Test, TransmitterStatusThroughTwoCharacters) {
    setUp(0x4E);
    EXPECT_EQ(status() & 0x07, 0x05) << "TxRDY and TxEMPTY";
    chip.write(Data, 'a', now);
    EXPECT_EQ(status() & 0x07, 0x01) << "in the shift register: the buffer is free";
    EXPECT_TRUE(chip.txRdy.level());
    chip.write(Data, 'b', now);
    EXPECT_EQ(status() & 0x07, 0x00);
    EXPECT_FALSE(chip.txRdy.level());
    runTo(160);
    EXPECT_EQ(received.characters, "a");
    EXPECT_EQ(status() & 0x07, 0x01) << "b went on at once";
    runTo(320);
    EXPECT_EQ(received.characters, "ab");
    EXPECT_EQ(received.lastAt, 320u);
    EXPECT_EQ(status() & 0x07, 0x05);
    EXPECT_TRUE(chip.txEmpty.level());
}

TEST_F(I8251Test, CtsHighOrTxEnOffHoldsTheCharacter) {
    setUp(0x4E);
    chip.setCts(true, 0);
    EXPECT_FALSE(chip.txRdy.level()) << "the pin needs /CTS low";
    EXPECT_EQ(status() & 0x01, 0x01) << "the status bit does not";
    chip.write(Data, 'x', 0);
    runTo(1000);
    EXPECT_EQ(received.characters, "");
    chip.setCts(false, 1000);
    runTo(1160);
    EXPECT_EQ(received.characters, "x");

    chip.write(Control, 0x26, now);  // TxEN off
    chip.write(Data, 'y', now);
    runTo(3000);
    EXPECT_EQ(received.characters, "x");
    chip.write(Control, TxEnRxEDtrRts, 3000);
    runTo(3160);
    EXPECT_EQ(received.characters, "xy");
}

TEST_F(I8251Test, ReceiverOverrunKeepsTheNewerCharacterUntilErrorReset) {
    setUp(0x4E);
    chip.receive('1', 0);
    chip.receive('2', 0);
    runTo(160);
    EXPECT_EQ(status() & 0x12, 0x02) << "RxRDY";
    runTo(320);
    EXPECT_EQ(status() & 0x12, 0x12) << "RxRDY and OE: the first was not read";
    EXPECT_EQ(chip.read(Data, now), '2');
    EXPECT_FALSE(chip.rxRdy.level());
    chip.write(Control, TxEnRxEDtrRts | ErrorReset, now);
    EXPECT_EQ(status() & 0x10, 0x00);
}

TEST_F(I8251Test, ReceiverDisabledDropsCharacters) {
    chip.write(Control, 0x4E, 0);
    chip.write(Control, 0x01, 0);  // TxEN only
    chip.receive('z', 0);
    runTo(500);
    EXPECT_FALSE(chip.rxRdy.level());
}

TEST_F(I8251Test, CommandDrivesRtsAndDtrLowAndInternalResetWantsAMode) {
    chip.write(Control, 0x4E, 0);
    EXPECT_TRUE(chip.rts.level());
    chip.write(Control, 0x20, 0);
    EXPECT_FALSE(chip.rts.level());
    EXPECT_TRUE(chip.dtr.level());
    chip.write(Control, 0x02, 0);
    EXPECT_TRUE(chip.rts.level());
    EXPECT_FALSE(chip.dtr.level());
    chip.write(Control, 0x40, 0);  // internal reset
    EXPECT_TRUE(chip.dtr.level());
    chip.write(Control, 0x4D, 0);  // a mode word again: x1
    chip.write(Control, 0x01, 0);
    chip.write(Data, 'q', 0);
    EXPECT_EQ(chip.nextEvent(), 10u);
}

// After a synchronous mode word the next control writes are its SYNC
// characters, two unless SCS (bit 7) asks for one; only then come
// commands. So the usual reset idiom, three 00H and then 40H, leaves the
// chip waiting for a mode word whether it was waiting for a mode word or
// for a command when it began.
TEST_F(I8251Test, SynchronousModeTakesItsSyncCharactersBeforeACommand) {
    struct Case {
        const char* name;
        Byte mode;
        unsigned syncCharacters;
    };
    constexpr Case cases[] = {
        {"SCS 0: two SYNC characters", 0x00, 2},
        {"SCS 1: one SYNC character", 0x80, 1},
    };
    constexpr Byte SyncLikeACommand = 0x16;  // as a command it would set DTR (/DTR low)
    for (const Case& c : cases) {
        I8251 one;
        one.write(Control, c.mode, 0);
        for (unsigned i = 0; i < c.syncCharacters; ++i) one.write(Control, SyncLikeACommand, 0);
        EXPECT_TRUE(one.dtr.level()) << c.name;
        one.write(Control, 0x02, 0);  // the first command: DTR
        EXPECT_FALSE(one.dtr.level()) << c.name;
    }
    for (const bool waitingForCommand : {false, true}) {
        I8251 one;
        if (waitingForCommand) one.write(Control, 0x4E, 0);
        for (const int idiom : {0x00, 0x00, 0x00, 0x40}) one.write(Control, static_cast<Byte>(idiom), 0);
        one.write(Control, 0x4D, 0);  // the mode word: x1, 8 bits, 1 stop
        one.write(Control, 0x03, 0);  // DTR, TxEN
        one.setCts(false, 0);
        one.write(Data, 'q', 0);
        EXPECT_EQ(one.nextEvent(), 10u) << (waitingForCommand ? "from a command" : "from a mode word");
    }
}

TEST_F(I8251Test, DsrShowsInStatusBit7) {
    chip.setDsr(false);
    EXPECT_EQ(status() & 0x80, 0x80);
    chip.setDsr(true);
    EXPECT_EQ(status() & 0x80, 0x00);
}

}  // namespace
