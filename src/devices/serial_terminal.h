// A terminal on a bit-banged serial line: the processor's SOD is its
// receive line, decoded into characters by the timing of SOD's changes, and
// its transmit line drives SID with the bits of the characters typed. The
// frame is asynchronous: a start bit (0), the data bits from bit 0 up, no
// parity, stop bits (1); the line idles at 1.
//
// Time is the machine's T-states; a bit lasts clockHz / baud of them
// (27927 3/11 at 3.072 MHz and 110 baud), kept as that ratio so that no
// error adds up over a character.
#pragma once

#include <deque>

#include "devices/device.h"

namespace devices {

struct SerialFormat {
    std::uint64_t clockHz = 3'072'000;  // the processor's T-states per second
    std::uint64_t baud = 110;
    unsigned dataBits = 8;
    unsigned stopBits = 2;
};

class SerialTerminal {
public:
    // Receives each character decoded from SOD.
    using Receiver = void (*)(void* context, Byte character);

    explicit SerialTerminal(SerialFormat format = {});

    Line sid{true};  // the terminal's transmit line, wired to the processor's SID

    void connectReceiver(Receiver receiver, void* context) {
        receiver_ = receiver;
        receiverContext_ = context;
    }

    // SOD changed at T-state `now`.
    void sodChanged(bool level, std::uint64_t now);
    // A character typed at `now`: it goes out on SID when the line is free.
    void type(Byte character, std::uint64_t now);

    void advanceTo(std::uint64_t now);
    // When SID changes next or SOD must next be sampled.
    std::uint64_t nextEvent() const;

    bool sending() const { return sendingFrame_ || !typed_.empty(); }
    // A frame is coming in on SOD.
    bool receiving() const { return receivingFrame_; }
    unsigned framingErrors() const { return framingErrors_; }

private:
    std::uint64_t bitTime(std::uint64_t halfBits) const;
    std::uint64_t nextSample() const;
    void sampleBefore(std::uint64_t limit);
    void sendBefore(std::uint64_t limit);

    SerialFormat format_;

    // Receiving from SOD: a falling edge on an idle line starts a frame,
    // sampled in the middle of each bit.
    bool sod_ = true;                   // SOD as it is now
    bool receivingFrame_ = false;
    std::uint64_t frameStart_ = 0;      // the T-state of the start bit's falling edge
    unsigned bitsSampled_ = 0;          // the start bit is sample 0, the stop bit the last
    unsigned shift_ = 0;                // data bits so far, bit 0 first
    unsigned framingErrors_ = 0;        // frames whose stop bit was 0
    Receiver receiver_ = nullptr;
    void* receiverContext_ = nullptr;

    // Sending to SID.
    std::deque<Byte> typed_;
    bool sendingFrame_ = false;
    std::uint64_t sendStart_ = 0;       // T-state at which the frame being sent began
    unsigned bitsSent_ = 0;             // bits of that frame already on the line
    Byte sendShift_ = 0;
};

}  // namespace devices
