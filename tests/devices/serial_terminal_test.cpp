// The terminal on SID and SOD at 110 baud with a 3.072 MHz processor: a
// bit is 3072000 / 110 = 27927 3/11 T-states, a frame of 8 data bits and 2
// stop bits 11 bits = 307200 T-states. The receiver samples the middle of
// each bit from the start bit's edge, so a program whose bits are a few per
// cent off still sends the right character; with bits 8 % short, sample k
// at k + 1/2 bits falls in the program's bit (k + 1/2) / 0.92, which for
// k = 6, 7, 8 is bit 7, 8, 9: 55H reads as B5H.
#include <gtest/gtest.h>

#include <string>

#include "devices/serial_terminal.h"

namespace {

using devices::Byte;
using devices::SerialTerminal;

constexpr double BitTStates = 3072000.0 / 110.0;

struct Seen {
    std::string characters;
};

void collect(void* context, Byte character) { static_cast<Seen*>(context)->characters += static_cast<char>(character); }

// SOD as a program bit-bangs it: a frame from `start`, each bit `scale`
// times the right length, reported only when the level changes.
void sendOnSod(SerialTerminal& terminal, std::uint64_t start, Byte character, double scale) {
    bool level = true;
    for (int bit = 0; bit < 11; ++bit) {
        const bool next = bit == 0 ? false : bit > 8 || ((character >> (bit - 1)) & 1) != 0;
        if (next != level) {
            terminal.sodChanged(next, start + static_cast<std::uint64_t>(bit * BitTStates * scale));
            level = next;
        }
    }
}

TEST(SerialTerminalReceive, SodDecodedByMidBitSamples) {
    struct Case {
        const char* name;
        Byte sent;
        double scale;
        Byte decoded;
    };
    constexpr Case cases[] = {
        {"'A' on time", 'A', 1.00, 'A'},
        {"'A' with bits 4 % long", 'A', 1.04, 'A'},
        {"'A' with bits 4 % short", 'A', 0.96, 'A'},
        {"all zeros", 0x00, 1.00, 0x00},
        {"all ones: the start bit alone falls", 0xFF, 1.00, 0xFF},
        {"'U' 8 % fast: from bit 5 on each sample falls a bit late", 'U', 0.92, 0xB5},
    };
    for (const Case& c : cases) {
        SerialTerminal terminal;
        Seen seen;
        terminal.connectReceiver(collect, &seen);
        sendOnSod(terminal, 5000, c.sent, c.scale);
        terminal.advanceTo(5000 + 400000);
        EXPECT_EQ(seen.characters, std::string(1, static_cast<char>(c.decoded))) << c.name;
        EXPECT_EQ(terminal.framingErrors(), 0u) << c.name;
    }
}

TEST(SerialTerminalReceive, CharacterIsDeliveredAtItsStopBitsMiddle) {
    SerialTerminal terminal;
    Seen seen;
    terminal.connectReceiver(collect, &seen);
    sendOnSod(terminal, 0, 'k', 1.0);
    // Sample 9, the stop bit's middle: 19/2 bits = 265309 T-states.
    EXPECT_EQ(terminal.nextEvent(), 265309u);
    terminal.advanceTo(265308);
    EXPECT_EQ(seen.characters, "");
    terminal.advanceTo(265309);
    EXPECT_EQ(seen.characters, "k");
    EXPECT_EQ(terminal.nextEvent(), devices::NoEvent);
}

TEST(SerialTerminalReceive, BreakIsAFramingErrorAndAGlitchIsNoStartBit) {
    SerialTerminal terminal;
    Seen seen;
    terminal.connectReceiver(collect, &seen);
    terminal.sodChanged(false, 1000);
    terminal.sodChanged(true, 1000 + 12 * 27928);  // low for twelve bits
    terminal.sodChanged(false, 500000);
    terminal.sodChanged(true, 500000 + 10000);     // low for a third of a bit
    terminal.advanceTo(2000000);
    EXPECT_EQ(seen.characters, "");
    EXPECT_EQ(terminal.framingErrors(), 1u);
}

TEST(SerialTerminalSend, TypedCharacterGoesOutOnSidBitByBit) {
    SerialTerminal terminal;
    terminal.type('U', 1000);  // 55H: bits 1, 0, 1, 0, ... from bit 0
    EXPECT_FALSE(terminal.sid.level()) << "the start bit at once";
    EXPECT_EQ(terminal.nextEvent(), 1000u + 27927u) << "bit 0 begins one bit later";
    std::string levels;
    for (int bit = 0; bit < 11; ++bit) {
        terminal.advanceTo(1000 + static_cast<std::uint64_t>((bit + 0.5) * BitTStates));
        levels += terminal.sid.level() ? '1' : '0';
    }
    EXPECT_EQ(levels, "01010101011");
}

TEST(SerialTerminalSend, CharacterTypedDuringAFrameFollowsAtItsEnd) {
    SerialTerminal terminal;
    terminal.type('a', 0);
    terminal.type('b', 100);
    EXPECT_TRUE(terminal.sending());
    terminal.advanceTo(307199);
    EXPECT_TRUE(terminal.sid.level()) << "the first frame's stop bits";
    EXPECT_EQ(terminal.nextEvent(), 307200u);
    terminal.advanceTo(307200);
    EXPECT_FALSE(terminal.sid.level()) << "the second start bit, eleven bits after the first";
}

struct Wire {
    SerialTerminal* receiver;
    std::uint64_t* now;
};

void forward(void* context, bool level) {
    auto* wire = static_cast<Wire*>(context);
    wire->receiver->sodChanged(level, *wire->now);
}

TEST(SerialTerminal, WhatOneSendsTheOtherReceives) {
    SerialTerminal sender, receiver;
    Seen seen;
    std::uint64_t now = 0;
    Wire wire{&receiver, &now};
    receiver.connectReceiver(collect, &seen);
    sender.sid.connect(forward, &wire);
    for (char c : std::string("HELLO, 8085")) sender.type(static_cast<Byte>(c), 0);
    while (sender.nextEvent() != devices::NoEvent) {
        now = sender.nextEvent();
        sender.advanceTo(now);
    }
    receiver.advanceTo(now + 400000);
    EXPECT_EQ(seen.characters, "HELLO, 8085");
}

}  // namespace
