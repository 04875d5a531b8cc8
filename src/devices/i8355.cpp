// The 8355/8755's ports: each bit is driven from its output latch where its
// data direction register holds 1, and read from its pin where it holds 0.
#include "devices/i8355.h"

#include <algorithm>

namespace devices {

// RESET clears both data direction registers: every bit an input.
void I8355::reset(std::uint64_t now) {
    static_cast<void>(now);
    ddr_ = {};
}

void I8355::program(std::span<const Byte> image) {
    const std::size_t size = std::min(image.size(), RomSize);
    std::copy_n(image.begin(), size, rom_.begin());
}

// A port reads its output bits from the latch and its input bits from the
// pins. The direction registers cannot be read: they read as an undriven bus.
std::vector<Shown> I8355::view() const {
    const auto port = [this](Port p) { return static_cast<Byte>((latches_[p] & ddr_[p]) | (pins_[p] & ~ddr_[p])); };
    return {
        {"port A", hexDigits(port(PortA))},
        {"port B", hexDigits(port(PortB))},
        {"DDR A", hexDigits(ddr_[PortA])},
        {"DDR B", hexDigits(ddr_[PortB])},
    };
}

Byte I8355::read(unsigned reg, std::uint64_t now) {
    static_cast<void>(now);
    reg &= 3;
    if (reg >= 2) return 0xFF;
    return static_cast<Byte>((latches_[reg] & ddr_[reg]) | (pins_[reg] & ~ddr_[reg]));
}

void I8355::write(unsigned reg, Byte value, std::uint64_t now) {
    static_cast<void>(now);
    reg &= 3;
    if (reg < 2) {
        latches_[reg] = value;
    } else {
        ddr_[reg - 2] = value;
    }
}

}  // namespace devices
