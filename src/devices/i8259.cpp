// The 8259A's priority resolver, masks and command words as its data sheet
// describes them for the 8080/8085 mode.
#include "devices/i8259.h"

namespace devices {

namespace {

constexpr Byte CallOpcode = 0xCD;

// ICW1 bits.
constexpr Byte Icw1Ic4 = 0x01;   // an ICW4 follows
constexpr Byte Icw1Sngl = 0x02;  // single: no ICW3
constexpr Byte Icw1Adi = 0x04;   // call address interval 4 (else 8)
constexpr Byte Icw1Ltim = 0x08;  // level triggered
constexpr Byte Icw1Flag = 0x10;  // with A0 = 0: this is ICW1
constexpr Byte Ocw3Flag = 0x08;  // with A0 = 0 and D4 = 0: OCW3 (else OCW2)

constexpr Byte bitOf(unsigned level) { return static_cast<Byte>(1u << (level & 7)); }

}  // namespace

// An edge-triggered request lasts from the rising edge while the input
// stays high: one withdrawn before INTA is gone.
Byte I8259::requests() const { return (icw1_ & Icw1Ltim) != 0 ? levels_ : static_cast<Byte>(edges_ & levels_); }

// Levels are taken in priority order, from the one after the lowest. In
// the fully nested mode a level in service holds back itself and every
// level below it; in the special mask mode only the masked levels in
// service are ignored, so that the others pass.
int I8259::highestRequest() const {
    const auto pending = static_cast<Byte>(requests() & ~imr_);
    const auto blocking = static_cast<Byte>(specialMask_ ? isr_ & ~imr_ : isr_);
    for (unsigned i = 1; i <= 8; ++i) {
        const unsigned level = (lowest_ + i) & 7;
        if ((blocking & bitOf(level)) != 0) return -1;
        if ((pending & bitOf(level)) != 0) return static_cast<int>(level);
    }
    return -1;
}

int I8259::highestInService() const {
    for (unsigned i = 1; i <= 8; ++i) {
        const unsigned level = (lowest_ + i) & 7;
        if ((isr_ & bitOf(level)) != 0) return static_cast<int>(level);
    }
    return -1;
}

void I8259::update() { intr.drive(expect_ == Expect::Ready && highestRequest() >= 0); }

void I8259::setRequest(unsigned level, bool high) {
    const Byte bit = bitOf(level);
    if (high && (levels_ & bit) == 0) edges_ |= bit;
    levels_ = static_cast<Byte>(high ? levels_ | bit : levels_ & ~bit);
    update();
}

std::array<Byte, 3> I8259::acknowledge() {
    const int found = highestRequest();
    const unsigned level = found < 0 ? 7 : static_cast<unsigned>(found);
    if (found >= 0) {
        isr_ |= bitOf(level);
        edges_ &= static_cast<Byte>(~bitOf(level));
    }
    // The address: A15-A8 from ICW2; with an interval of 4, A7-A5 from
    // ICW1 and the level in A4-A2; with 8, A7-A6 and the level in A5-A3.
    const auto low = static_cast<Byte>((icw1_ & Icw1Adi) != 0 ? (icw1_ & 0xE0) | level << 2
                                                              : (icw1_ & 0xC0) | level << 3);
    // Automatic EOI: the level leaves service at the end of the last INTA.
    if (found >= 0 && autoEoi_) {
        isr_ &= static_cast<Byte>(~bitOf(level));
        if (rotateOnAutoEoi_) lowest_ = level;
    }
    update();
    return {CallOpcode, low, icw2_};
}

std::vector<Shown> I8259::view() const {
    return {
        {"IRR", hexDigits(requests())},
        {"ISR", hexDigits(isr_)},
        {"IMR", hexDigits(imr_)},
        {"ICW1", hexDigits(icw1_)},
        {"ICW2", hexDigits(icw2_)},
        {"INT", intr.level() ? "1" : "0"},
    };
}

Byte I8259::read(unsigned reg, std::uint64_t now) {
    static_cast<void>(now);
    if ((reg & 1) != 0) return imr_;
    if (pollNext_) {
        // The poll word: I (bit 7) and the level, taken as an acknowledge.
        pollNext_ = false;
        const int level = highestRequest();
        if (level < 0) return 0;
        isr_ |= bitOf(static_cast<unsigned>(level));
        edges_ &= static_cast<Byte>(~bitOf(static_cast<unsigned>(level)));
        update();
        return static_cast<Byte>(0x80 | level);
    }
    return readIsr_ ? isr_ : requests();
}

void I8259::write(unsigned reg, Byte value, std::uint64_t now) {
    static_cast<void>(now);
    if ((reg & 1) == 0) {
        if ((value & Icw1Flag) != 0) {
            // ICW1 starts the initialisation: the edge sense is reset (an IR
            // must rise again), the mask cleared, IR7 the lowest priority,
            // the special mask mode off, reads give the IRR; ICW4's
            // functions are zero unless ICW4 follows.
            icw1_ = value;
            edges_ = 0;
            imr_ = 0;
            lowest_ = 7;
            specialMask_ = false;
            readIsr_ = false;
            pollNext_ = false;
            if ((value & Icw1Ic4) == 0) autoEoi_ = false;
            expect_ = Expect::Icw2;
        } else if ((value & Ocw3Flag) != 0) {
            // OCW3: D6-D5 ESMM SMM, D2 poll, D1-D0 RR RIS.
            if ((value & 0x40) != 0) specialMask_ = (value & 0x20) != 0;
            if ((value & 0x04) != 0) pollNext_ = true;
            if ((value & 0x02) != 0) readIsr_ = (value & 0x01) != 0;
        } else {
            endOfInterrupt(value >> 5, value & 7u);
        }
        update();
        return;
    }
    switch (expect_) {
    case Expect::Icw2:
        icw2_ = value;
        expect_ = (icw1_ & Icw1Sngl) == 0 ? Expect::Icw3 : (icw1_ & Icw1Ic4) != 0 ? Expect::Icw4 : Expect::Ready;
        break;
    case Expect::Icw3:
        icw3_ = value;
        expect_ = (icw1_ & Icw1Ic4) != 0 ? Expect::Icw4 : Expect::Ready;
        break;
    case Expect::Icw4:
        // D1 AEOI; D0 (the 8086 mode), D2-D4 (buffering, nesting) are taken
        // without effect on a single chip serving an 8085.
        autoEoi_ = (value & 0x02) != 0;
        expect_ = Expect::Ready;
        break;
    case Expect::Ready: imr_ = value; break;
    }
    update();
}

// OCW2: R SL EOI in D7-D5, the level in D2-D0.
void I8259::endOfInterrupt(unsigned command, unsigned level) {
    switch (command) {
    case 0b001:  // non-specific EOI
    case 0b101: {  // rotate on non-specific EOI
        const int served = highestInService();
        if (served < 0) break;
        isr_ &= static_cast<Byte>(~bitOf(static_cast<unsigned>(served)));
        if (command == 0b101) lowest_ = static_cast<unsigned>(served);
        break;
    }
    case 0b011: isr_ &= static_cast<Byte>(~bitOf(level)); break;  // specific EOI
    case 0b111:  // rotate on specific EOI
        isr_ &= static_cast<Byte>(~bitOf(level));
        lowest_ = level;
        break;
    case 0b100: rotateOnAutoEoi_ = true; break;
    case 0b000: rotateOnAutoEoi_ = false; break;
    case 0b110: lowest_ = level; break;  // set priority: the level becomes the lowest
    default: break;                      // 010: no operation
    }
}

}  // namespace devices
