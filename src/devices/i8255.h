// The 8255A programmable peripheral interface: ports A, B and C in two
// groups, mode 0 (plain input and output), mode 1 (strobed input or
// output with handshake lines on port C) and mode 2 (port A both ways),
// and port C's bit set/reset.
//
// Registers (A1-A0): 0 port A, 1 port B, 2 port C, 3 the control word
// (write only).
#pragma once

#include <array>

#include "devices/device.h"

namespace devices {

class I8255 final : public Device {
public:
    enum Port : unsigned { PortA = 0, PortB = 1, PortC = 2 };

    I8255();

    Line intrA;  // PC3 in modes 1 and 2
    Line intrB;  // PC0 in mode 1

    void reset(std::uint64_t now) override;
    Byte read(unsigned reg, std::uint64_t now) override;
    void write(unsigned reg, Byte value, std::uint64_t now) override;
    std::vector<Shown> view() const override;

    // The peripheral side: the levels put on a port's pins, and what the
    // chip drives on them (bits it does not drive read as 1).
    void setPins(Port port, Byte levels) { pins_[port] = levels; }
    Byte pins(Port port) const { return pins_[port]; }
    Byte outputs(Port port) const;

    // Handshakes of modes 1 and 2 as whole pulses. A strobe (STB low, then
    // high) latches the pins of an input port; an acknowledge (ACK low,
    // then high) takes the byte of an output port and returns it.
    void strobe(Port port);
    Byte acknowledge(Port port);

private:
    struct Handshake {
        bool inputFull = false;      // IBF
        bool inputRequest = false;   // INTR's input half: set by a strobe, ended by a read
        bool outputFull = false;     // OBF (its pin /OBF is low while set)
        bool outputRequest = false;  // INTR's output half: set by an acknowledge, ended by a write
        bool inteIn = false;         // INTE of input (A: PC4, B: PC2)
        bool inteOut = false;        // INTE of output (A: PC6, B: PC2)
    };

    void setMode(Byte word);
    void setBit(unsigned bit, bool level);
    void updateInterrupts();
    bool strobedInput(Port port) const;
    bool strobedOutput(Port port) const;
    Byte portCLevels(bool forRead) const;

    unsigned modeA_ = 0;   // 0, 1 or 2
    unsigned modeB_ = 0;   // 0 or 1
    bool inputA_ = true;
    bool inputB_ = true;
    bool inputCUpper_ = true;
    bool inputCLower_ = true;
    std::array<Byte, 3> latches_{};                // output latches
    std::array<Byte, 3> pins_{0xFF, 0xFF, 0xFF};   // levels the peripheral puts on the pins
    std::array<Byte, 2> inputLatches_{};           // what A and B latched at their last strobe
    std::array<Handshake, 2> handshake_{};
};

}  // namespace devices
