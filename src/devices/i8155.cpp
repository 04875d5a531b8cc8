// The 8155's ports, handshakes and timer, register by register as its data
// sheet lists them. The timer is kept as a count of TIMER IN edges: each
// edge takes one off the counter; the clocks between two changes of TIMER
// OUT are taken in one subtraction, so that a long catch-up costs a few
// steps per period, not one per clock.
#include "devices/i8155.h"

namespace devices {

namespace {

// Command register bits.
constexpr Byte CommandPa = 0x01;   // port A is an output
constexpr Byte CommandPb = 0x02;   // port B is an output
constexpr Byte CommandIea = 0x10;  // port A's interrupt enabled
constexpr Byte CommandIeb = 0x20;  // port B's interrupt enabled

// PC2-PC1: what port C is.
enum class PortCMode : unsigned { Alt1 = 0, Alt3 = 1, Alt4 = 2, Alt2 = 3 };
PortCMode portCMode(Byte command) { return static_cast<PortCMode>((command >> 2) & 3); }

// TM2-TM1: the timer command.
enum TimerCommand : unsigned { Nop = 0, Stop = 1, StopAfterTc = 2, Start = 3 };

// M2-M1: M1 makes the timer reload at terminal count, M2 makes TIMER OUT
// a pulse of one clock instead of a square wave.
constexpr unsigned ModeContinuous = 1;
constexpr unsigned ModePulse = 2;

constexpr unsigned CountMask = 0x3FFF;
// The data sheet forbids a count length below 2; one below counts as 2.
constexpr unsigned MinimumLength = 2;

constexpr Byte UndrivenBits = 0xC0;  // port C has six pins; bits 7-6 read as an undriven bus

// ALT 3 gives port A a handshake on PC0-PC2, ALT 4 gives port B one on PC3-PC5 too.
bool hasHandshake(Byte command, I8155::Port port) {
    const PortCMode mode = portCMode(command);
    if (port == I8155::PortA) return mode == PortCMode::Alt3 || mode == PortCMode::Alt4;
    return port == I8155::PortB && mode == PortCMode::Alt4;
}

}  // namespace

I8155::I8155(ClockInput timerIn) : timerIn_(timerIn) {}

void I8155::reset(std::uint64_t now) {
    advanceTo(now);
    // RESET makes every port an input and stops the timer; RAM, the output
    // latches and the count length stay.
    command_ = 0;
    handshake_ = {};
    running_ = false;
    startAtTc_ = false;
    stopAtTc_ = false;
    terminalCount_ = false;
    timerOut.drive(true);
    updateInterrupts();
}

bool I8155::isOutput(Port port) const {
    switch (port) {
    case PortA: return (command_ & CommandPa) != 0;
    case PortB: return (command_ & CommandPb) != 0;
    case PortC: return portCMode(command_) == PortCMode::Alt2;
    }
    return false;
}

// INTR follows its request only while the command register enables it.
void I8155::updateInterrupts() {
    const bool enableA = (command_ & CommandIea) != 0;
    const bool enableB = (command_ & CommandIeb) != 0;
    intrA.drive(hasHandshake(command_, PortA) && enableA && handshake_[PortA].intr);
    intrB.drive(hasHandshake(command_, PortB) && enableB && handshake_[PortB].intr);
}

// Port C's pins in ALT 3/ALT 4, from PC0 up: A INTR, A BF, A STB, then B
// INTR, B BF, B STB in ALT 4 or three output bits in ALT 3. STB is an input
// that idles high between strobes.
Byte I8155::portCRead() const {
    const auto bit = [](bool on, int position) { return static_cast<Byte>(on ? 1 << position : 0); };
    Byte control = static_cast<Byte>(bit(intrA.level(), 0) | bit(handshake_[PortA].bufferFull, 1) | bit(true, 2));
    switch (portCMode(command_)) {
    case PortCMode::Alt1: return static_cast<Byte>(pins_[PortC] | UndrivenBits);
    case PortCMode::Alt2: return static_cast<Byte>(latches_[PortC] | UndrivenBits);
    case PortCMode::Alt3: return static_cast<Byte>(control | (latches_[PortC] & 0x38) | UndrivenBits);
    case PortCMode::Alt4:
        control |= static_cast<Byte>(bit(intrB.level(), 3) | bit(handshake_[PortB].bufferFull, 4) | bit(true, 5));
        return static_cast<Byte>(control | UndrivenBits);
    }
    return 0xFF;
}

Byte I8155::outputs(Port port) const {
    if (port != PortC) return isOutput(port) ? latches_[port] : 0xFF;
    switch (portCMode(command_)) {
    case PortCMode::Alt1: return 0xFF;
    case PortCMode::Alt2: return static_cast<Byte>(latches_[PortC] | UndrivenBits);
    case PortCMode::Alt3:
    case PortCMode::Alt4: return static_cast<Byte>(portCRead());
    }
    return 0xFF;
}

// INTR A, A BF, A INTE, INTR B, B BF, B INTE, TIMER, from bit 0.
Byte I8155::status() const {
    const auto bit = [](bool on, int position) { return on ? 1 << position : 0; };
    return static_cast<Byte>(bit(intrA.level(), 0) | bit(handshake_[PortA].bufferFull, 1) |
                             bit((command_ & CommandIea) != 0, 2) | bit(intrB.level(), 3) |
                             bit(handshake_[PortB].bufferFull, 4) | bit((command_ & CommandIeb) != 0, 5) |
                             bit(terminalCount_, 6));
}

std::vector<Shown> I8155::view() const {
    static constexpr const char* PortCModes[] = {"ALT 1 (input)", "ALT 3 (A handshake)", "ALT 4 (A and B handshake)",
                                                 "ALT 2 (output)"};
    static constexpr const char* TimerModes[] = {"single square wave", "continuous square wave", "single pulse", "continuous pulses"};
    const auto port = [this](Port p) {
        return hexDigits(isOutput(p) ? latches_[p] : pins_[p]) + (isOutput(p) ? " output" : " input");
    };
    return {
        {"command", hexDigits(command_)},
        {"status", hexDigits(status())},
        {"port A", port(PortA)},
        {"port B", port(PortB)},
        {"port C", hexDigits(portCRead()) + " " + PortCModes[static_cast<unsigned>(portCMode(command_))]},
        {"timer count length", hexDigits(lengthRegister_, 4)},
        {"timer mode", std::to_string(modeRegister_) + " " + TimerModes[modeRegister_ & 3]},
        {"timer", running_ ? "running" : "stopped"},
        {"timer count left", hexDigits(counter_, 4)},
        {"TIMER OUT", timerOut.level() ? "1" : "0"},
    };
}

Byte I8155::read(unsigned reg, std::uint64_t now) {
    advanceTo(now);
    switch (reg & 7) {
    case 0: {
        // Reading the status clears the TIMER bit, latched at terminal count.
        const Byte value = status();
        terminalCount_ = false;
        return value;
    }
    case 1:
    case 2: {
        const Port port = reg == 1 ? PortA : PortB;
        if (isOutput(port)) return latches_[port];
        if (!hasHandshake(command_, port)) return pins_[port];
        // A strobed input gives what the strobe latched; the read ends the
        // request and empties the buffer.
        handshake_[port] = {};
        updateInterrupts();
        return strobed_[port];
    }
    case 3: return portCRead();
    case 4: return static_cast<Byte>(counter_);
    case 5: return static_cast<Byte>((counter_ >> 8 & 0x3F) | mode_ << 6);
    default: return 0xFF;
    }
}

void I8155::write(unsigned reg, Byte value, std::uint64_t now) {
    advanceTo(now);
    switch (reg & 7) {
    case 0:
        command_ = static_cast<Byte>(value & 0x3F);
        updateInterrupts();
        timerCommand(value >> 6);
        break;
    case 1:
    case 2: {
        const Port port = reg == 1 ? PortA : PortB;
        latches_[port] = value;
        // A strobed output: the buffer is full until the peripheral strobes.
        if (isOutput(port) && hasHandshake(command_, port)) {
            handshake_[port] = {true, false};
            updateInterrupts();
        }
        break;
    }
    case 3: latches_[PortC] = static_cast<Byte>(value & 0x3F); break;
    case 4: lengthRegister_ = (lengthRegister_ & 0x3F00) | value; break;
    case 5:
        lengthRegister_ = (lengthRegister_ & 0xFF) | (value & 0x3Fu) << 8;
        modeRegister_ = value >> 6;
        break;
    default: break;
    }
}

void I8155::strobe(Port port, std::uint64_t now) {
    advanceTo(now);
    if (port == PortC || !hasHandshake(command_, port)) return;
    Handshake& h = handshake_[port];
    if (isOutput(port)) {
        // The peripheral took the byte: the buffer is empty, and the
        // processor is asked for the next.
        h = {false, true};
    } else {
        strobed_[port] = pins_[port];
        h = {true, true};
    }
    updateInterrupts();
}

void I8155::timerCommand(unsigned command) {
    switch (command) {
    case Nop: break;
    case Stop:
        running_ = false;
        startAtTc_ = false;
        stopAtTc_ = false;
        break;
    case StopAfterTc:
        if (running_) {
            stopAtTc_ = true;
            startAtTc_ = false;
        }
        break;
    case Start:
        // Stopped: load and start at once. Running: the new length and mode
        // take over at the present terminal count.
        if (running_) {
            startAtTc_ = true;
            stopAtTc_ = false;
        } else {
            load();
            running_ = true;
        }
        break;
    default: break;
    }
}

void I8155::load() {
    length_ = lengthRegister_ & CountMask;
    if (length_ < MinimumLength) length_ = MinimumLength;
    mode_ = modeRegister_;
    counter_ = length_;
    timerOut.drive(true);
}

// One TIMER IN edge. A square wave is high for the first half of the count
// and low for the second; an odd count gives the high half the extra
// clock. A pulse is low for the last clock of the count. TIMER OUT is high
// again at terminal count.
void I8155::clockTimer() {
    if (!running_) return;
    --counter_;
    if (counter_ != 0) {
        const unsigned lowFrom = (mode_ & ModePulse) != 0 ? 1 : length_ / 2;
        if (counter_ == lowFrom) timerOut.drive(false);
        return;
    }
    terminalCount_ = true;
    timerOut.drive(true);
    if (stopAtTc_) {
        stopAtTc_ = false;
        running_ = false;
    } else if (startAtTc_) {
        startAtTc_ = false;
        load();
    } else if ((mode_ & ModeContinuous) != 0) {
        counter_ = length_;
    } else {
        running_ = false;
    }
}

// Edges until the next one that changes TIMER OUT or reaches terminal count.
std::uint64_t I8155::clocksToEvent() const {
    const unsigned lowFrom = (mode_ & ModePulse) != 0 ? 1 : length_ / 2;
    return counter_ > lowFrom ? counter_ - lowFrom : counter_;
}

void I8155::advanceTo(std::uint64_t now) {
    const std::uint64_t target = timerIn_.edgesBy(now);
    if (target <= clocksDone_) return;
    std::uint64_t edges = target - clocksDone_;
    clocksDone_ = target;
    while (edges > 0 && running_) {
        // Whole periods of a reloading timer change nothing that stays visible
        // but the TIMER bit, which the first of them has set, and TIMER OUT,
        // skipped only when no one is wired to it.
        if ((mode_ & ModeContinuous) != 0 && counter_ == length_ && !startAtTc_ && !stopAtTc_ && terminalCount_ &&
            !timerOut.connected()) {
            edges %= length_;
            if (edges == 0) break;
        }
        const std::uint64_t toEvent = clocksToEvent();
        if (toEvent > edges) {
            counter_ -= static_cast<unsigned>(edges);
            break;
        }
        counter_ -= static_cast<unsigned>(toEvent - 1);
        clockTimer();
        edges -= toEvent;
    }
}

std::uint64_t I8155::nextEvent() const {
    if (!running_) return NoEvent;
    return timerIn_.timeOfEdge(clocksDone_ + clocksToEvent());
}

}  // namespace devices
