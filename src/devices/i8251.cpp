// The 8251A's asynchronous transmitter and receiver, kept as the clock
// edge at which the character on its way ends: a catch-up jumps from one
// character's end to the next.
#include "devices/i8251.h"

namespace devices {

namespace {

// Command bits.
constexpr Byte CommandTxEn = 0x01;
constexpr Byte CommandDtr = 0x02;
constexpr Byte CommandRxE = 0x04;
constexpr Byte CommandErrorReset = 0x10;
constexpr Byte CommandRts = 0x20;
constexpr Byte CommandInternalReset = 0x40;

// Mode bits.
constexpr Byte ModeParityEnable = 0x10;
constexpr Byte ModeSingleSync = 0x80;  // SCS in a synchronous mode word: one SYNC character, not two

}  // namespace

I8251::I8251(ClockInput serialClock) : clock_(serialClock) {}

void I8251::reset(std::uint64_t now) {
    advanceTo(now);
    initialise();
}

// RESET and the internal reset: idle, waiting for a mode word; transmitter
// and receiver disabled, /RTS and /DTR high.
void I8251::initialise() {
    expectMode_ = true;
    syncToCome_ = 0;
    txEnable_ = false;
    rxEnable_ = false;
    txBufferFull_ = false;
    sending_ = false;
    receiving_ = false;
    rxLine_.clear();
    rxReady_ = false;
    overrun_ = false;
    parityError_ = false;
    framingError_ = false;
    rts.drive(true);
    dtr.drive(true);
    updateLines();
}

// A frame in clock edges: the start bit, the data bits, the parity bit and
// the stop bits (1, 1.5 or 2), each bit as long as the baud rate factor
// (1, 16 or 64 clocks).
std::uint64_t I8251::frameClocks() const {
    static constexpr std::uint64_t Factors[4] = {0, 1, 16, 64};
    const std::uint64_t factor = Factors[mode_ & 3];
    const std::uint64_t bits = 1 + 5 + (mode_ >> 2 & 3u) + ((mode_ & ModeParityEnable) != 0 ? 1 : 0);
    const unsigned stopField = mode_ >> 6;  // 01: 1, 10: 1.5, 11: 2 (00 is invalid: taken as 1)
    const std::uint64_t stopHalves = stopField == 0 ? 2 : stopField + 1;
    return factor * bits + factor * stopHalves / 2;
}

Byte I8251::characterMask() const { return static_cast<Byte>(0xFF >> (3 - (mode_ >> 2 & 3))); }

void I8251::updateLines() {
    txRdy.drive(!txBufferFull_ && !cts_ && txEnable_);
    rxRdy.drive(rxReady_);
    txEmpty.drive(!txBufferFull_ && !sending_);
}

// The buffer goes into the shift register once the transmitter is free,
// enabled and allowed by /CTS; the synchronous modes send nothing.
void I8251::startTransmitter() {
    if (sending_ || !txBufferFull_ || !txEnable_ || cts_ || (mode_ & 3) == 0) return;
    sending_ = true;
    txShift_ = txBuffer_;
    txBufferFull_ = false;
    txEnd_ = edgesDone_ + frameClocks();
}

void I8251::startReceiver() {
    if (receiving_ || rxLine_.empty() || (mode_ & 3) == 0) return;
    receiving_ = true;
    rxEnd_ = edgesDone_ + frameClocks();
}

void I8251::setCts(bool level, std::uint64_t now) {
    advanceTo(now);
    // A character already being sent finishes whatever /CTS does.
    cts_ = level;
    startTransmitter();
    updateLines();
}

void I8251::receive(Byte character, std::uint64_t now) {
    advanceTo(now);
    rxLine_.push_back(character);
    startReceiver();
}

Byte I8251::read(unsigned reg, std::uint64_t now) {
    advanceTo(now);
    if ((reg & 1) == 0) {
        rxReady_ = false;
        updateLines();
        return rxBuffer_;
    }
    return status();
}

// Status: DSR, SYNDET/BRKDET, FE, OE, PE, TxEMPTY, RxRDY, TxRDY. The TxRDY
// bit is the empty buffer alone, without /CTS and TxEN.
Byte I8251::status() const {
    const auto bit = [](bool on, int position) { return on ? 1 << position : 0; };
    return static_cast<Byte>(bit(!txBufferFull_, 0) | bit(rxReady_, 1) | bit(txEmpty.level(), 2) |
                             bit(parityError_, 3) | bit(overrun_, 4) | bit(framingError_, 5) | bit(!dsr_, 7));
}

std::vector<Shown> I8251::view() const {
    const auto level = [](const Line& line) { return line.level() ? "1" : "0"; };
    return {
        {"mode", expectMode_ ? "not written" : hexDigits(mode_)},
        {"status", hexDigits(status())},
        {"transmitter", txEnable_ ? "enabled" : "disabled"},
        {"receiver", rxEnable_ ? "enabled" : "disabled"},
        {"received", hexDigits(rxBuffer_)},
        {"TxRDY", level(txRdy)},
        {"RxRDY", level(rxRdy)},
        {"TxEMPTY", level(txEmpty)},
    };
}

void I8251::write(unsigned reg, Byte value, std::uint64_t now) {
    advanceTo(now);
    if ((reg & 1) == 0) {
        txBuffer_ = value;
        txBufferFull_ = true;
        startTransmitter();
        updateLines();
        return;
    }
    if (expectMode_) {
        mode_ = value;
        expectMode_ = false;
        // A synchronous mode word (baud rate factor 00) is followed by its
        // SYNC characters, one or two, before the first command.
        if ((mode_ & 3) == 0) syncToCome_ = (mode_ & ModeSingleSync) != 0 ? 1 : 2;
        return;
    }
    if (syncToCome_ > 0) {
        --syncToCome_;  // a SYNC character: the hunt that uses it is not modelled
        return;
    }
    command(value);
}

// Command: EH, IR, RTS, ER, SBRK, RxE, DTR, TxEN from bit 7 down. A break
// and the hunt of the synchronous modes are not modelled.
void I8251::command(Byte value) {
    if ((value & CommandInternalReset) != 0) {
        initialise();
        return;
    }
    txEnable_ = (value & CommandTxEn) != 0;
    rxEnable_ = (value & CommandRxE) != 0;
    dtr.drive((value & CommandDtr) == 0);
    rts.drive((value & CommandRts) == 0);
    if ((value & CommandErrorReset) != 0) {
        overrun_ = false;
        parityError_ = false;
        framingError_ = false;
    }
    startTransmitter();
    updateLines();
}

void I8251::advanceTo(std::uint64_t now) {
    const std::uint64_t target = clock_.edgesBy(now);
    while (sending_ || receiving_) {
        const bool transmitterFirst = sending_ && (!receiving_ || txEnd_ <= rxEnd_);
        const std::uint64_t at = transmitterFirst ? txEnd_ : rxEnd_;
        if (at > target) break;
        edgesDone_ = at;
        if (transmitterFirst) {
            sending_ = false;
            if (transmitter_ != nullptr) transmitter_(transmitterContext_, static_cast<Byte>(txShift_ & characterMask()));
            startTransmitter();
        } else {
            // A character assembled while the last is unread overwrites it.
            receiving_ = false;
            const Byte character = rxLine_.front();
            rxLine_.pop_front();
            if (rxEnable_) {
                overrun_ = overrun_ || rxReady_;
                rxBuffer_ = static_cast<Byte>(character & characterMask());
                rxReady_ = true;
            }
            startReceiver();
        }
        updateLines();
    }
    if (target > edgesDone_) edgesDone_ = target;
}

std::uint64_t I8251::nextEvent() const {
    std::uint64_t at = NoEvent;
    if (sending_) at = txEnd_;
    if (receiving_ && rxEnd_ < at) at = rxEnd_;
    return at == NoEvent ? NoEvent : clock_.timeOfEdge(at);
}

}  // namespace devices
