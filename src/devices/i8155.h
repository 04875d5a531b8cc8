// The 8155/8156: 256 bytes of RAM, ports A and B of 8 bits and C of 6, a
// command register written and a status register read at the same address,
// and a 14-bit down counter on TIMER IN that drives TIMER OUT. The 8156
// differs only in the level of its chip enable, which is the board's.
//
// Registers (AD2-AD0 with IO/M high): 0 command/status, 1 port A, 2 port B,
// 3 port C, 4 count length low byte, 5 count length high 6 bits and timer
// mode. The RAM is reached with IO/M low, through readMemory/writeMemory.
#pragma once

#include <array>

#include "devices/device.h"

namespace devices {

class I8155 final : public Device {
public:
    enum Port : unsigned { PortA = 0, PortB = 1, PortC = 2 };

    // TIMER IN fed from the machine's clock.
    explicit I8155(ClockInput timerIn = {});

    Line timerOut{true};  // TIMER OUT: idle high
    Line intrA;           // PC0 in ALT 3 and ALT 4: port A's handshake interrupt
    Line intrB;           // PC3 in ALT 4: port B's

    void reset(std::uint64_t now) override;
    Byte read(unsigned reg, std::uint64_t now) override;
    void write(unsigned reg, Byte value, std::uint64_t now) override;
    void advanceTo(std::uint64_t now) override;
    std::uint64_t nextEvent() const override;
    std::vector<Shown> view() const override;

    // The RAM, which RESET leaves as it was.
    Byte readMemory(Byte address) const { return ram_[address]; }
    void writeMemory(Byte address, Byte value) { ram_[address] = value; }

    // The peripheral side of the ports: the levels put on the pins, and
    // what the chip drives on its output pins (bits not driven read as 1).
    void setPins(Port port, Byte levels) { pins_[port] = levels; }
    Byte pins(Port port) const { return pins_[port]; }
    Byte outputs(Port port) const;

    // A strobe pulse on STB A (PC2) or STB B (PC5) in ALT 3/ALT 4: an input
    // port latches the levels on its pins, an output port learns that the
    // peripheral took its byte.
    void strobe(Port port, std::uint64_t now);

    // The timer's counter as it runs: the count left to terminal count.
    unsigned timerCount() const { return counter_; }

private:
    struct Handshake {
        bool bufferFull = false;  // BF
        bool intr = false;        // INTR
    };

    bool isOutput(Port port) const;
    Byte status() const;
    Byte portCRead() const;
    void updateInterrupts();
    void timerCommand(unsigned command);
    void load();
    void clockTimer();
    std::uint64_t clocksToEvent() const;

    std::array<Byte, 256> ram_{};
    ClockInput timerIn_;
    std::uint64_t clocksDone_ = 0;        // TIMER IN edges the timer has seen

    Byte command_ = 0;                    // command register: PA, PB, PC2-PC1, IEA, IEB (TM2-TM1 act at once)
    std::array<Byte, 3> latches_{};       // output latches of A, B, C
    std::array<Byte, 3> pins_{0xFF, 0xFF, 0xFF};  // levels the peripheral puts on the pins
    std::array<Byte, 2> strobed_{};       // what A and B latched at their last strobe
    std::array<Handshake, 2> handshake_{};

    unsigned lengthRegister_ = 0;         // count length as written, 14 bits
    unsigned modeRegister_ = 0;           // M2 M1 as written
    bool running_ = false;
    unsigned counter_ = 0;                // counts left to terminal count
    unsigned length_ = 0;                 // the count length being run
    unsigned mode_ = 0;                   // the mode being run
    bool startAtTc_ = false;              // START while running: the new length and mode at TC
    bool stopAtTc_ = false;               // STOP AFTER TC
    bool terminalCount_ = false;          // status bit TIMER: TC reached since the status was last read
};

}  // namespace devices
