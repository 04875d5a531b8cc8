// The 8251A USART in its asynchronous mode: the mode word (baud rate
// factor, character length, parity, stop bits) and the command word (TxEN,
// DTR, RxE, ER, RTS, internal reset), the status with TxRDY, RxRDY, TxEMPTY
// and the errors, and characters that take the time their frame and the
// TxC/RxC clock give them. The synchronous modes are not modelled beyond
// their control words (a mode word of baud rate factor 00 is followed by
// its SYNC characters before the commands): in them no character moves.
//
// Registers (C/D): 0 data, 1 mode or command (write) and status (read).
// TxC and RxC are one clock here, as a single baud rate generator wires
// them; the line's characters go out and come in whole.
#pragma once

#include <deque>

#include "devices/device.h"

namespace devices {

class I8251 final : public Device {
public:
    // Receives each character sent on TxD, when its last stop bit ends.
    using Transmitter = void (*)(void* context, Byte character);

    explicit I8251(ClockInput serialClock = {});

    Line txRdy;         // TxRDY: the buffer is empty, CTS is low and TxEN set
    Line rxRdy;         // RxRDY: a character waits to be read
    Line txEmpty{true}; // TxEMPTY: nothing left to send
    Line rts{true};     // /RTS: low while the command's RTS bit is set
    Line dtr{true};     // /DTR: likewise

    void reset(std::uint64_t now) override;
    Byte read(unsigned reg, std::uint64_t now) override;
    void write(unsigned reg, Byte value, std::uint64_t now) override;
    void advanceTo(std::uint64_t now) override;
    std::uint64_t nextEvent() const override;
    std::vector<Shown> view() const override;

    void connectTxd(Transmitter transmitter, void* context) {
        transmitter_ = transmitter;
        transmitterContext_ = context;
    }
    // /CTS and /DSR inputs (low is active).
    void setCts(bool level, std::uint64_t now);
    void setDsr(bool level) { dsr_ = level; }
    // A character sent to RxD: characters come in one after another, each
    // taking its frame's time, from now or from the end of the one before.
    void receive(Byte character, std::uint64_t now);
    // A character is on its way in on RxD (received and not yet assembled).
    bool receiving() const { return receiving_ || !rxLine_.empty(); }

private:
    void initialise();
    Byte status() const;
    void command(Byte value);
    std::uint64_t frameClocks() const;
    Byte characterMask() const;
    void startTransmitter();
    void startReceiver();
    void updateLines();

    ClockInput clock_;
    std::uint64_t edgesDone_ = 0;

    bool expectMode_ = true;        // the next control write is the mode word
    Byte mode_ = 0;
    unsigned syncToCome_ = 0;       // SYNC characters the next control writes are, after a synchronous mode
    bool txEnable_ = false;
    bool rxEnable_ = false;
    bool cts_ = true;               // /CTS as it is now
    bool dsr_ = true;               // /DSR

    Byte txBuffer_ = 0;
    bool txBufferFull_ = false;
    bool sending_ = false;
    Byte txShift_ = 0;
    std::uint64_t txEnd_ = 0;       // TxC edge at which the character being sent ends

    std::deque<Byte> rxLine_;       // characters on their way in
    bool receiving_ = false;
    std::uint64_t rxEnd_ = 0;       // RxC edge at which the character coming in is assembled
    Byte rxBuffer_ = 0;
    bool rxReady_ = false;
    bool overrun_ = false;
    bool parityError_ = false;
    bool framingError_ = false;

    Transmitter transmitter_ = nullptr;
    void* transmitterContext_ = nullptr;
};

}  // namespace devices
