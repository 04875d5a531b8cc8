// The terminal's two ends of the line. The receiver samples SOD in the
// middle of each bit from the start bit's falling edge, as a UART does, so
// that a program's bit timing may be off by nearly half a bit without a
// wrong character. The transmitter puts each bit on SID at its exact time.
#include "devices/serial_terminal.h"

namespace devices {

SerialTerminal::SerialTerminal(SerialFormat format) : format_(format) {
    if (format_.baud == 0) format_.baud = 1;
    if (format_.dataBits == 0 || format_.dataBits > 8) format_.dataBits = 8;
    if (format_.stopBits == 0) format_.stopBits = 1;
}

// T-states from the start of a frame to a point given in half bits.
std::uint64_t SerialTerminal::bitTime(std::uint64_t halfBits) const {
    return halfBits * format_.clockHz / (2 * format_.baud);
}

// Sample 0 is the middle of the start bit, then each data bit, then the
// first stop bit.
std::uint64_t SerialTerminal::nextSample() const { return frameStart_ + bitTime(2ull * bitsSampled_ + 1); }

// Takes the samples due before `limit`, while SOD is at its present level.
void SerialTerminal::sampleBefore(std::uint64_t limit) {
    while (receivingFrame_ && nextSample() < limit) {
        const unsigned sample = bitsSampled_++;
        if (sample == 0) {
            if (sod_) receivingFrame_ = false;  // high again: a glitch, not a start bit
        } else if (sample <= format_.dataBits) {
            if (sod_) shift_ |= 1u << (sample - 1);
        } else {
            receivingFrame_ = false;
            if (!sod_) {
                ++framingErrors_;
            } else if (receiver_ != nullptr) {
                receiver_(receiverContext_, static_cast<Byte>(shift_));
            }
        }
    }
}

void SerialTerminal::sodChanged(bool level, std::uint64_t now) {
    sampleBefore(now);
    sendBefore(now);
    if (!receivingFrame_ && sod_ && !level) {
        receivingFrame_ = true;
        frameStart_ = now;
        bitsSampled_ = 0;
        shift_ = 0;
    }
    sod_ = level;
}

// Puts on SID the bits that begin before `limit`: the start bit 0, the
// data bits, then the stop bits 1. A character typed while one is on its
// way follows it at once.
void SerialTerminal::sendBefore(std::uint64_t limit) {
    const unsigned frameBits = 1 + format_.dataBits + format_.stopBits;
    while (sendingFrame_) {
        while (bitsSent_ < frameBits && sendStart_ + bitTime(2ull * bitsSent_) < limit) {
            const unsigned bit = bitsSent_++;
            const bool level = bit == 0 ? false : bit > format_.dataBits || ((sendShift_ >> (bit - 1)) & 1) != 0;
            sid.drive(level);
        }
        const std::uint64_t frameEnd = sendStart_ + bitTime(2ull * frameBits);
        if (bitsSent_ < frameBits || frameEnd >= limit) return;
        sendingFrame_ = false;
        if (typed_.empty()) return;
        sendingFrame_ = true;
        sendShift_ = typed_.front();
        typed_.pop_front();
        sendStart_ = frameEnd;
        bitsSent_ = 0;
    }
}

void SerialTerminal::type(Byte character, std::uint64_t now) {
    advanceTo(now);
    if (sendingFrame_) {
        typed_.push_back(character);
        return;
    }
    sendingFrame_ = true;
    sendShift_ = character;
    sendStart_ = now;
    bitsSent_ = 0;
    sendBefore(now + 1);
}

void SerialTerminal::advanceTo(std::uint64_t now) {
    sampleBefore(now + 1);
    sendBefore(now + 1);
}

std::uint64_t SerialTerminal::nextEvent() const {
    std::uint64_t next = receivingFrame_ ? nextSample() : NoEvent;
    if (sendingFrame_) {
        const unsigned frameBits = 1 + format_.dataBits + format_.stopBits;
        std::uint64_t send = NoEvent;
        if (bitsSent_ < frameBits) {
            send = sendStart_ + bitTime(2ull * bitsSent_);
        } else if (!typed_.empty()) {
            send = sendStart_ + bitTime(2ull * frameBits);
        }
        if (send < next) next = send;
    }
    return next;
}

}  // namespace devices
