// The 8255A's ports and port C's double life: in mode 0 its halves are
// plain ports, in modes 1 and 2 some of its bits are the handshake lines of
// ports A and B, and reading it gives their status with the INTE flip-flops
// where the STB and ACK inputs are.
#include "devices/i8255.h"

namespace devices {

namespace {

constexpr Byte ModeSetFlag = 0x80;
constexpr Byte PowerOnWord = 0x9B;  // mode 0, every port an input

// Port C's bits that are handshake lines.
constexpr unsigned IntrA = 3, StbA = 4, IbfA = 5, AckA = 6, ObfA = 7;
constexpr unsigned IntrB = 0, IbfObfB = 1, StbAckB = 2;

constexpr Byte bitOf(unsigned bit) { return static_cast<Byte>(1u << bit); }

}  // namespace

I8255::I8255() { setMode(PowerOnWord); }

void I8255::reset(std::uint64_t now) {
    static_cast<void>(now);
    setMode(PowerOnWord);
}

bool I8255::strobedInput(Port port) const {
    if (port == PortA) return modeA_ == 2 || (modeA_ == 1 && inputA_);
    return port == PortB && modeB_ == 1 && inputB_;
}

bool I8255::strobedOutput(Port port) const {
    if (port == PortA) return modeA_ == 2 || (modeA_ == 1 && !inputA_);
    return port == PortB && modeB_ == 1 && !inputB_;
}

// Mode set: D6-D5 group A's mode, D4 A, D3 C upper, D2 group B's mode,
// D1 B, D0 C lower (1 = input). Every output latch and status flip-flop is
// cleared.
void I8255::setMode(Byte word) {
    modeA_ = (word & 0x40) != 0 ? 2 : (word >> 5 & 1);
    inputA_ = (word & 0x10) != 0;
    inputCUpper_ = (word & 0x08) != 0;
    modeB_ = word >> 2 & 1;
    inputB_ = (word & 0x02) != 0;
    inputCLower_ = (word & 0x01) != 0;
    latches_ = {};
    handshake_ = {};
    updateInterrupts();
}

// INTR is the AND of a request and its INTE; mode 2's port A has two.
void I8255::updateInterrupts() {
    const auto intr = [](const Handshake& h) {
        return (h.inteIn && h.inputRequest) || (h.inteOut && h.outputRequest);
    };
    intrA.drive(modeA_ != 0 && intr(handshake_[PortA]));
    intrB.drive(modeB_ != 0 && intr(handshake_[PortB]));
}

// Port C bit by bit: a handshake output shows its level; a handshake
// input (STB, ACK) shows its INTE when read and is undriven on the pins;
// the other bits are plain input or output bits of their half.
Byte I8255::portCLevels(bool forRead) const {
    const Handshake& a = handshake_[PortA];
    const Handshake& b = handshake_[PortB];
    Byte levels = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
        bool level = true;
        bool plain = false;
        if (modeA_ != 0 && bit >= 3) {
            const bool in = strobedInput(PortA), out = strobedOutput(PortA);
            switch (bit) {
            case IntrA: level = intrA.level(); break;
            case StbA: plain = !in; level = !forRead || a.inteIn; break;
            case IbfA: plain = !in; level = a.inputFull; break;
            case AckA: plain = !out; level = !forRead || a.inteOut; break;
            case ObfA: plain = !out; level = !a.outputFull; break;
            default: break;
            }
        } else if (modeB_ != 0 && bit <= 2) {
            switch (bit) {
            case IntrB: level = intrB.level(); break;
            case IbfObfB: level = inputB_ ? b.inputFull : !b.outputFull; break;
            case StbAckB: level = !forRead || (inputB_ ? b.inteIn : b.inteOut); break;
            default: break;
            }
        } else {
            plain = true;
        }
        if (plain) {
            const bool input = bit >= 4 ? inputCUpper_ : inputCLower_;
            const Byte source = input ? (forRead ? pins_[PortC] : Byte{0xFF}) : latches_[PortC];
            level = (source & bitOf(bit)) != 0;
        }
        if (level) levels |= bitOf(bit);
    }
    return levels;
}

Byte I8255::outputs(Port port) const {
    if (port == PortC) return portCLevels(false);
    // Mode 2 drives port A only while ACK is low.
    if (port == PortA && modeA_ == 2) return 0xFF;
    const bool input = port == PortA ? inputA_ : inputB_;
    return input ? 0xFF : latches_[port];
}

// Each port as a read would give it, without the read's end of a
// handshake, and its mode.
std::vector<Shown> I8255::view() const {
    const auto port = [this](Port p, unsigned mode, bool input) {
        const Byte value = strobedInput(p) ? inputLatches_[p] : input && !strobedOutput(p) ? pins_[p] : latches_[p];
        return hexDigits(value) + " mode " + std::to_string(mode) + (mode == 2 ? ", both ways" : input ? ", input" : ", output");
    };
    const auto half = [](bool input) { return input ? "input" : "output"; };
    return {
        {"port A", port(PortA, modeA_, inputA_)},
        {"port B", port(PortB, modeB_, inputB_)},
        {"port C", hexDigits(portCLevels(true)) + ", upper " + half(inputCUpper_) + ", lower " + half(inputCLower_)},
        {"INTR A", intrA.level() ? "1" : "0"},
        {"INTR B", intrB.level() ? "1" : "0"},
    };
}

Byte I8255::read(unsigned reg, std::uint64_t now) {
    static_cast<void>(now);
    switch (reg & 3) {
    case 0:
    case 1: {
        const Port port = (reg & 3) == 0 ? PortA : PortB;
        if (strobedInput(port)) {
            // The read ends the request and empties the input buffer.
            handshake_[port].inputFull = false;
            handshake_[port].inputRequest = false;
            updateInterrupts();
            return inputLatches_[port];
        }
        const bool input = port == PortA ? inputA_ : inputB_;
        return input && !strobedOutput(port) ? pins_[port] : latches_[port];
    }
    case 2: return portCLevels(true);
    default: return 0xFF;  // the control word cannot be read
    }
}

void I8255::write(unsigned reg, Byte value, std::uint64_t now) {
    static_cast<void>(now);
    switch (reg & 3) {
    case 0:
    case 1: {
        const Port port = (reg & 3) == 0 ? PortA : PortB;
        latches_[port] = value;
        if (strobedOutput(port)) {
            // The write fills the output buffer (/OBF low) and ends the request.
            handshake_[port].outputFull = true;
            handshake_[port].outputRequest = false;
            updateInterrupts();
        }
        break;
    }
    case 2: latches_[PortC] = value; break;
    default:
        if ((value & ModeSetFlag) != 0) {
            setMode(value);
        } else {
            setBit(value >> 1 & 7, (value & 1) != 0);  // bit set/reset: D3-D1 the bit, D0 the level
        }
        break;
    }
}

// A bit set/reset on a handshake input sets its INTE flip-flop.
void I8255::setBit(unsigned bit, bool level) {
    latches_[PortC] = static_cast<Byte>(level ? latches_[PortC] | bitOf(bit) : latches_[PortC] & ~bitOf(bit));
    if (bit == StbA && strobedInput(PortA)) handshake_[PortA].inteIn = level;
    if (bit == AckA && strobedOutput(PortA)) handshake_[PortA].inteOut = level;
    if (bit == StbAckB && modeB_ == 1) (inputB_ ? handshake_[PortB].inteIn : handshake_[PortB].inteOut) = level;
    updateInterrupts();
}

void I8255::strobe(Port port) {
    if (port == PortC || !strobedInput(port)) return;
    inputLatches_[port] = pins_[port];
    handshake_[port].inputFull = true;
    handshake_[port].inputRequest = true;
    updateInterrupts();
}

Byte I8255::acknowledge(Port port) {
    if (port == PortC || !strobedOutput(port)) return 0xFF;
    handshake_[port].outputFull = false;
    handshake_[port].outputRequest = true;
    updateInterrupts();
    return latches_[port];
}

}  // namespace devices
