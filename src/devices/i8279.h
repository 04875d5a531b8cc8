// The 8279 keyboard/display interface: a keyboard matrix scanned and
// debounced into an eight-character FIFO with its status (count, full,
// underrun, overrun) and IRQ, or a sensor matrix imaged into the same eight
// bytes, or bytes strobed in; and a 16-byte display RAM that the chip scans
// out, written and read with auto-increment, blanked, write-inhibited by
// nibbles and cleared by command.
//
// Registers (A0): 0 data, 1 command (write) and FIFO status (read).
// Time: CLK is divided by the prescaler into the internal clock (100 kHz
// when programmed as the data sheet asks); a keyboard row is scanned every
// 64 internal clocks, and a key enters the FIFO when it is still closed
// two whole keyboard scans after the scan that found it (the debounce:
// 10.3 ms at 100 kHz, three scans of its row in a row).
#pragma once

#include <array>

#include "devices/device.h"

namespace devices {

class I8279 final : public Device {
public:
    explicit I8279(ClockInput clk = {});

    Line irq;  // IRQ: high while the FIFO holds a character

    void reset(std::uint64_t now) override;
    Byte read(unsigned reg, std::uint64_t now) override;
    void write(unsigned reg, Byte value, std::uint64_t now) override;
    void advanceTo(std::uint64_t now) override;
    std::uint64_t nextEvent() const override;
    std::vector<Shown> view() const override;

    // The keyboard: the key where scan line `scanLine` (0-7) crosses return
    // line `returnLine` (0-7) closes or opens.
    void setKey(unsigned scanLine, unsigned returnLine, bool closed, std::uint64_t now);
    // The SHIFT and CNTL inputs, stored with each key as bits 6 and 7. Both
    // have pull-ups: an open input reads 1.
    void setShift(bool level) { shift_ = level; }
    void setControl(bool level) { control_ = level; }
    // Strobed input mode: a pulse on CNTL/STB with these levels on RL0-RL7.
    void strobe(Byte returnLines, std::uint64_t now);

    // What the chip puts on OUT A3-A0 (bits 7-4) and OUT B3-B0 (bits 3-0)
    // while it scans display position `position`: the RAM, blanked nibbles
    // showing the blanking code.
    Byte displayed(unsigned position) const;
    // Display positions scanned: 8 or 16, 4 with decoded scan.
    unsigned displayPositions() const;

private:
    enum class ReadSource : std::uint8_t { Fifo, Display };

    void initialise();
    Byte status() const;
    void command(Byte value);
    void writeDisplay(Byte value);
    void enterKey(unsigned key);
    void enterFifo(Byte value);
    Byte returnLevels(unsigned row) const;
    void scanSensorRow(unsigned row);
    bool sensorMode() const;
    void scanRow();
    bool keysPending() const;
    std::uint64_t scanPeriod() const;
    unsigned keyboardRows() const;
    bool decodedScan() const;
    void updateIrq();

    ClockInput clk_;
    std::uint64_t edgesDone_ = 0;           // CLK edges the chip has seen
    std::uint64_t nextScanEdge_ = 0;        // the CLK edge of the next keyboard row scan
    unsigned scanRow_ = 0;                  // the row it will scan

    unsigned displayMode_ = 1;              // DD: 0 8 left, 1 16 left, 2 8 right, 3 16 right entry
    unsigned keyboardMode_ = 0;             // KKK: bit 0 decoded scan, bits 2-1 2-key lockout, N-key rollover, sensor, strobed
    unsigned prescaler_ = 31;               // PPPPP
    bool specialErrorMode_ = false;         // E of the end interrupt/error mode command
    bool multipleKeyError_ = false;         // S/E: keys pressed together in the special error mode

    std::array<Byte, 8> fifo_{};
    unsigned fifoHead_ = 0;                 // the oldest character
    unsigned fifoCount_ = 0;
    bool underrun_ = false;
    bool overrun_ = false;
    // The same eight bytes are the sensor RAM in the sensor matrix mode.
    unsigned sensorAddress_ = 0;            // AAA of the read command
    bool sensorAutoIncrement_ = false;      // AI of the read command
    bool sensorChanged_ = false;            // this scan of the matrix changed a byte
    bool sensorIrq_ = false;
    bool sensorWritesInhibited_ = false;    // until the end interrupt command

    std::array<Byte, 16> display_{};
    unsigned displayAddress_ = 0;           // one address for reads and writes
    bool autoIncrement_ = false;
    ReadSource readSource_ = ReadSource::Fifo;
    Byte inhibit_ = 0;                      // bits 7-4 or 3-0 that writes leave alone (IW A, IW B)
    bool blankA_ = false;                   // BL A: OUT A3-A0 show the blanking code
    bool blankB_ = false;                   // BL B
    Byte clearCode_ = 0;                    // what a clear writes and what blanking shows
    std::uint64_t unavailableUntil_ = 0;    // CLK edge at which a display clear ends (DU)

    std::uint64_t closed_ = 0;              // keys closed, bit scan line * 8 + return line
    std::uint64_t seenOnce_ = 0;            // closed at the last scan of its row: debouncing
    std::uint64_t seenTwice_ = 0;           // and at the one before: the next scan enters it
    std::uint64_t entered_ = 0;             // entered and not yet released
    bool shift_ = true;
    bool control_ = true;
};

}  // namespace devices
