// The 8279's commands, FIFO and display RAM as its data sheet describes
// them, and the keyboard scan kept as the CLK edge of the next row scan:
// while no key is closed or debouncing, a catch-up skips the scans in one
// step.
#include "devices/i8279.h"

#include <bit>

namespace devices {

namespace {

// Command words: the top three bits say which.
enum CommandCode : unsigned {
    ModeSet = 0,       // 0 0 0 D D K K K
    ProgramClock = 1,  // 0 0 1 P P P P P
    ReadFifo = 2,      // 0 1 0 AI X A A A
    ReadDisplay = 3,   // 0 1 1 AI A A A A
    WriteDisplay = 4,  // 1 0 0 AI A A A A
    InhibitBlank = 5,  // 1 0 1 X IW IW BL BL
    Clear = 6,         // 1 1 0 CD CD CD CF CA
    EndInterrupt = 7,  // 1 1 1 E X X X X
};

constexpr unsigned FifoSize = 8;
constexpr unsigned ClocksPerRow = 64;       // internal clocks between two keyboard row scans
constexpr unsigned ClocksPerClear = 16;     // a display clear: one internal clock per RAM byte
constexpr unsigned MinimumPrescaler = 2;    // the data sheet's range is 2-31; below counts as 2

// KKK with bit 0 masked: the ways keys are read.
constexpr unsigned TwoKeyLockout = 0;
constexpr unsigned NKeyRollover = 2;
constexpr unsigned SensorMatrix = 4;
constexpr unsigned StrobedInput = 6;

}  // namespace

I8279::I8279(ClockInput clk) : clk_(clk) { initialise(); }

void I8279::reset(std::uint64_t now) {
    advanceTo(now);
    initialise();
}

// RESET: 16-character display with left entry, encoded scan keyboard with
// 2-key lockout, prescaler 31; the FIFO empty and its errors cleared.
void I8279::initialise() {
    displayMode_ = 1;
    keyboardMode_ = 0;
    prescaler_ = 31;
    specialErrorMode_ = false;
    multipleKeyError_ = false;
    fifoHead_ = 0;
    fifoCount_ = 0;
    underrun_ = false;
    overrun_ = false;
    sensorAddress_ = 0;
    sensorAutoIncrement_ = false;
    sensorChanged_ = false;
    sensorIrq_ = false;
    sensorWritesInhibited_ = false;
    displayAddress_ = 0;
    autoIncrement_ = false;
    readSource_ = ReadSource::Fifo;
    inhibit_ = 0;
    blankA_ = false;
    blankB_ = false;
    unavailableUntil_ = 0;
    seenOnce_ = 0;
    seenTwice_ = 0;
    entered_ = 0;
    scanRow_ = 0;
    nextScanEdge_ = edgesDone_ + scanPeriod();
    updateIrq();
}

bool I8279::decodedScan() const { return (keyboardMode_ & 1) != 0; }
unsigned I8279::keyboardRows() const { return decodedScan() ? 4 : 8; }
unsigned I8279::displayPositions() const {
    if (decodedScan()) return 4;
    return (displayMode_ & 1) != 0 ? 16 : 8;
}

std::uint64_t I8279::scanPeriod() const {
    const unsigned prescaler = prescaler_ < MinimumPrescaler ? MinimumPrescaler : prescaler_;
    return std::uint64_t{ClocksPerRow} * prescaler;
}

bool I8279::sensorMode() const { return (keyboardMode_ & 6) == SensorMatrix; }

// IRQ: in the sensor matrix mode, a change found by a scan until the CPU
// answers it; otherwise, characters in the FIFO.
void I8279::updateIrq() { irq.drive(sensorMode() ? sensorIrq_ : fifoCount_ > 0 || multipleKeyError_); }

// FIFO status: DU S/E O U F N N N.
Byte I8279::status() const {
    const bool unavailable = edgesDone_ < unavailableUntil_;
    return static_cast<Byte>((unavailable ? 0x80 : 0) | (multipleKeyError_ ? 0x40 : 0) | (overrun_ ? 0x20 : 0) |
                             (underrun_ ? 0x10 : 0) | (fifoCount_ == FifoSize ? 0x08 : 0) | (fifoCount_ & 7));
}

std::vector<Shown> I8279::view() const {
    static constexpr const char* DisplayModes[] = {"8 digits, left entry", "16 digits, left entry",
                                                   "8 digits, right entry", "16 digits, right entry"};
    static constexpr const char* KeyboardModes[] = {"2-key lockout", "N-key rollover", "sensor matrix", "strobed input"};
    const auto bytes = [](auto read, unsigned count) {
        std::string text;
        for (unsigned i = 0; i < count; ++i) text.append(i == 0 ? "" : " ").append(hexDigits(read(i)));
        return text;
    };
    const std::string fifo = bytes([this](unsigned i) { return fifo_[(fifoHead_ + i) % FifoSize]; }, fifoCount_);
    const std::string ram = bytes([this](unsigned i) { return display_[i]; }, static_cast<unsigned>(display_.size()));
    return {
        {"status", hexDigits(status())},
        {"FIFO count", std::to_string(fifoCount_)},
        {"FIFO", fifo},
        {"display RAM", ram},
        {"display address", hexDigits(displayAddress_, 1) + (autoIncrement_ ? ", auto-increment" : "")},
        {"display mode", DisplayModes[displayMode_ & 3]},
        {"keyboard mode", std::string(KeyboardModes[(keyboardMode_ >> 1) & 3]) + ((keyboardMode_ & 1) != 0 ? ", decoded scan" : ", encoded scan")},
        {"prescaler", std::to_string(prescaler_)},
        {"IRQ", irq.level() ? "1" : "0"},
    };
}

Byte I8279::read(unsigned reg, std::uint64_t now) {
    advanceTo(now);
    if ((reg & 1) != 0) return status();
    if (readSource_ == ReadSource::Display) {
        const Byte value = display_[displayAddress_];
        if (autoIncrement_) displayAddress_ = (displayAddress_ + 1) & 15;
        return value;
    }
    if (sensorMode()) {
        // The sensor RAM row the read command named; with AI the rows follow
        // one another and only the end interrupt command drops IRQ, without
        // it the first read does.
        const Byte value = fifo_[sensorAddress_];
        if (sensorAutoIncrement_) {
            sensorAddress_ = (sensorAddress_ + 1) & 7;
        } else {
            sensorIrq_ = false;
            updateIrq();
        }
        return value;
    }
    // Reading an empty FIFO is an underrun; the byte is whatever was there.
    if (fifoCount_ == 0) {
        underrun_ = true;
        return fifo_[fifoHead_];
    }
    const Byte value = fifo_[fifoHead_];
    fifoHead_ = (fifoHead_ + 1) % FifoSize;
    --fifoCount_;
    updateIrq();
    return value;
}

void I8279::write(unsigned reg, Byte value, std::uint64_t now) {
    advanceTo(now);
    if ((reg & 1) != 0) {
        command(value);
    } else {
        writeDisplay(value);
    }
}

void I8279::command(Byte value) {
    switch (value >> 5) {
    case ModeSet:
        displayMode_ = value >> 3 & 3;
        keyboardMode_ = value & 7;
        if (scanRow_ >= keyboardRows()) scanRow_ = 0;
        updateIrq();
        break;
    case ProgramClock: prescaler_ = value & 0x1F; break;
    case ReadFifo:
        readSource_ = ReadSource::Fifo;
        sensorAddress_ = value & 7;
        sensorAutoIncrement_ = (value & 0x10) != 0;
        break;
    case ReadDisplay:
        readSource_ = ReadSource::Display;
        displayAddress_ = value & 15;
        autoIncrement_ = (value & 0x10) != 0;
        break;
    case WriteDisplay:
        displayAddress_ = value & 15;
        autoIncrement_ = (value & 0x10) != 0;
        break;
    case InhibitBlank:
        inhibit_ = static_cast<Byte>(((value & 8) != 0 ? 0xF0 : 0) | ((value & 4) != 0 ? 0x0F : 0));
        blankA_ = (value & 2) != 0;
        blankB_ = (value & 1) != 0;
        break;
    case Clear: {
        // D4 enables a display clear (as CA does); D3-D2 choose the code:
        // 0X all zeros, 10 20H, 11 all ones. The code also blanks.
        const bool cd2 = (value & 0x10) != 0, cd1 = (value & 0x08) != 0, cd0 = (value & 0x04) != 0;
        const bool clearFifo = (value & 0x02) != 0, clearAll = (value & 0x01) != 0;
        clearCode_ = static_cast<Byte>(!cd1 ? 0x00 : cd0 ? 0xFF : 0x20);
        if (cd2 || clearAll) {
            display_.fill(clearCode_);
            unavailableUntil_ = edgesDone_ + std::uint64_t{ClocksPerClear} * (scanPeriod() / ClocksPerRow);
        }
        if (clearFifo || clearAll) {
            // The FIFO status cleared and IRQ reset, in the sensor matrix
            // mode too, where the sensor RAM is read from row 0 again.
            fifoHead_ = 0;
            fifoCount_ = 0;
            underrun_ = false;
            overrun_ = false;
            multipleKeyError_ = false;
            sensorIrq_ = false;
            sensorAddress_ = 0;
            updateIrq();
        }
        if (clearAll) {
            // The internal timing starts over.
            scanRow_ = 0;
            nextScanEdge_ = edgesDone_ + scanPeriod();
        }
        break;
    }
    case EndInterrupt:
        // Sensor matrix: IRQ drops and the sensor RAM takes changes again.
        specialErrorMode_ = (value & 0x10) != 0;
        sensorIrq_ = false;
        sensorWritesInhibited_ = false;
        updateIrq();
        break;
    default: break;
    }
}

// Left entry writes at the address; right entry enters at the right-most
// position and moves the display left by one.
void I8279::writeDisplay(Byte value) {
    if (edgesDone_ < unavailableUntil_) return;  // DU: the clear is still going on
    const bool rightEntry = (displayMode_ & 2) != 0;
    if (rightEntry) {
        const unsigned last = ((displayMode_ & 1) != 0 ? 16 : 8) - 1;
        for (unsigned i = 0; i < last; ++i) display_[i] = display_[i + 1];
        display_[last] = static_cast<Byte>((display_[last] & inhibit_) | (value & ~inhibit_));
        return;
    }
    Byte& cell = display_[displayAddress_];
    cell = static_cast<Byte>((cell & inhibit_) | (value & ~inhibit_));
    if (autoIncrement_) displayAddress_ = (displayAddress_ + 1) & 15;
}

Byte I8279::displayed(unsigned position) const {
    Byte value = display_[position & 15];
    if (blankA_) value = static_cast<Byte>((value & 0x0F) | (clearCode_ & 0xF0));
    if (blankB_) value = static_cast<Byte>((value & 0xF0) | (clearCode_ & 0x0F));
    return value;
}

void I8279::setKey(unsigned scanLine, unsigned returnLine, bool closed, std::uint64_t now) {
    advanceTo(now);
    const std::uint64_t bit = std::uint64_t{1} << ((scanLine & 7) * 8 + (returnLine & 7));
    closed_ = closed ? closed_ | bit : closed_ & ~bit;
}

// Keyboard data: CNTL, SHIFT, the scan line, the return line.
void I8279::enterKey(unsigned key) {
    enterFifo(static_cast<Byte>((control_ ? 0x80 : 0) | (shift_ ? 0x40 : 0) | (key / 8) << 3 | key % 8));
}

void I8279::enterFifo(Byte value) {
    if (multipleKeyError_) return;  // nothing enters until a clear
    if (fifoCount_ == FifoSize) {
        overrun_ = true;  // the character is lost
        return;
    }
    fifo_[(fifoHead_ + fifoCount_) % FifoSize] = value;
    ++fifoCount_;
    updateIrq();
}

// Strobed input: the return lines as they are at the rising edge of
// CNTL/STB go into the FIFO.
void I8279::strobe(Byte returnLines, std::uint64_t now) {
    advanceTo(now);
    if ((keyboardMode_ & 6) == StrobedInput) enterFifo(returnLines);
}

// The return lines' levels for a row: pulled up, low where a key is closed.
Byte I8279::returnLevels(unsigned row) const { return static_cast<Byte>(~(closed_ >> (row * 8))); }

// Sensor matrix: each scan writes the row's return lines into its sensor
// RAM byte, without debounce; a scan of the whole matrix that changed a
// byte raises IRQ and stops further writes until the end interrupt command.
void I8279::scanSensorRow(unsigned row) {
    if (!sensorWritesInhibited_ && fifo_[row] != returnLevels(row)) {
        fifo_[row] = returnLevels(row);
        sensorChanged_ = true;
    }
    if (row + 1 == keyboardRows() && sensorChanged_) {
        sensorChanged_ = false;
        sensorIrq_ = true;
        sensorWritesInhibited_ = true;
        updateIrq();
    }
}

// One row's scan. A key found closed is debounced when the scans of its
// row one and two keyboard scans later find it closed too (the data
// sheet's 10.3 ms at 100 kHz: two scans of 5.1 ms and one row's 80 us). N-key rollover enters each such key; 2-key lockout enters it
// only while it is the one key closed, so that of keys pressed together
// the one left closed is entered, and a key pressed while another is held
// waits for that one's release. An entered key enters again only after
// a scan finds it open.
void I8279::scanRow() {
    const unsigned row = scanRow_;
    scanRow_ = (scanRow_ + 1) % keyboardRows();
    const unsigned kind = keyboardMode_ & 6;
    if (kind == SensorMatrix) {
        scanSensorRow(row);
        return;
    }
    if (kind == StrobedInput) return;  // the keyboard is not scanned
    for (unsigned line = 0; line < 8; ++line) {
        const unsigned key = row * 8 + line;
        const std::uint64_t bit = std::uint64_t{1} << key;
        if ((closed_ & bit) == 0) {
            seenOnce_ &= ~bit;
            seenTwice_ &= ~bit;
            entered_ &= ~bit;
            continue;
        }
        if ((entered_ & bit) != 0) continue;
        if ((seenOnce_ & bit) == 0) {
            seenOnce_ |= bit;
            continue;
        }
        if ((seenTwice_ & bit) == 0) {
            seenTwice_ |= bit;
            continue;
        }
        if (kind == NKeyRollover || (kind == TwoKeyLockout && std::popcount(closed_) == 1)) {
            seenOnce_ &= ~bit;
            seenTwice_ &= ~bit;
            entered_ |= bit;
            // The special error mode of N-key rollover: another key closed
            // within this key's debounce is a simultaneous depression, an
            // error that stops the FIFO and interrupts.
            if (kind == NKeyRollover && specialErrorMode_ && (closed_ & ~entered_) != 0) {
                multipleKeyError_ = true;
                updateIrq();
            }
            enterKey(key);
        }
    }
}

// A scan can change something only while a key waits to be entered or
// released, or is being debounced.
bool I8279::keysPending() const {
    if (sensorMode()) {
        if (sensorChanged_) return true;
        if (sensorWritesInhibited_) return false;
        for (unsigned row = 0; row < keyboardRows(); ++row) {
            if (fifo_[row] != returnLevels(row)) return true;
        }
        return false;
    }
    if ((keyboardMode_ & 6) == StrobedInput) return false;
    const std::uint64_t rows = decodedScan() ? 0xFFFFFFFFu : ~std::uint64_t{0};
    return ((closed_ ^ entered_) & rows) != 0 || seenOnce_ != 0;
}

void I8279::advanceTo(std::uint64_t now) {
    const std::uint64_t target = clk_.edgesBy(now);
    if (target <= edgesDone_) return;
    edgesDone_ = target;
    const std::uint64_t period = scanPeriod();
    while (nextScanEdge_ <= target) {
        if (!keysPending()) {
            const std::uint64_t scans = (target - nextScanEdge_) / period + 1;
            scanRow_ = static_cast<unsigned>((scanRow_ + scans) % keyboardRows());
            nextScanEdge_ += scans * period;
            break;
        }
        scanRow();
        nextScanEdge_ += period;
    }
}

std::uint64_t I8279::nextEvent() const {
    if (!keysPending()) return NoEvent;
    return clk_.timeOfEdge(nextScanEdge_);
}

}  // namespace devices
