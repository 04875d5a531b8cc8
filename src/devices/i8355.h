// The 8355 (2048 bytes of ROM) and the 8755 (the same with EPROM): two
// 8-bit ports whose bits are each an input or an output as their data
// direction registers say.
//
// Registers (AD1-AD0 with IO/M high): 0 port A, 1 port B, 2 DDR A, 3 DDR B.
// The ROM is reached with IO/M low, through readMemory.
#pragma once

#include <array>
#include <span>

#include "devices/device.h"

namespace devices {

class I8355 final : public Device {
public:
    enum Port : unsigned { PortA = 0, PortB = 1 };
    static constexpr std::size_t RomSize = 2048;

    void reset(std::uint64_t now) override;
    Byte read(unsigned reg, std::uint64_t now) override;
    void write(unsigned reg, Byte value, std::uint64_t now) override;
    std::vector<Shown> view() const override;

    // The ROM's contents, as a board loads an image (at most 2048 bytes).
    void program(std::span<const Byte> image);
    Byte readMemory(Word address) const { return rom_[address % RomSize]; }

    // The peripheral side: the levels put on a port's pins, and what the
    // chip drives (bits it does not drive read as 1).
    void setPins(Port port, Byte levels) { pins_[port] = levels; }
    Byte pins(Port port) const { return pins_[port]; }
    Byte outputs(Port port) const { return static_cast<Byte>((latches_[port] & ddr_[port]) | ~ddr_[port]); }

private:
    std::array<Byte, RomSize> rom_{};
    std::array<Byte, 2> latches_{};              // output latches
    std::array<Byte, 2> ddr_{};                  // 1: the bit is an output
    std::array<Byte, 2> pins_{0xFF, 0xFF};
};

}  // namespace devices
