// What every peripheral chip shares: the registers the processor reaches
// through the chip's address lines, time taken from the machine's T-states,
// and the output lines the chip drives.
//
// How a board drives a chip:
//   devices::I8155 riot;                       // each chip is a Device
//   riot.timerOut.connect(onTimerOut, board);  // a line: called on each change
//   riot.write(0, 0xC0, machine.tStates);      // OUT 20H with A0-A2 = 000
//   riot.advanceTo(machine.tStates);           // catch up before looking
//   std::uint64_t due = riot.nextEvent();      // run the processor up to here
// No chip keeps a thread or reads a clock of the host: a chip's clocks run
// only when it is told the time, on an access or at advanceTo. A catch-up
// drives a connected line through each of its changes in order (a line no
// one is wired to may skip whole periods), all at the time of the catch-up;
// a board that must act at the time of each change (a line wired to an
// interrupt) runs the processor no further than nextEvent().
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "sim/cpu.h"

namespace devices {

using sim::Byte;
using sim::Word;

// "Nothing will happen by itself": the time of no event.
inline constexpr std::uint64_t NoEvent = std::numeric_limits<std::uint64_t>::max();

// An output pin: its level, and whoever is wired to it.
class Line {
public:
    using Handler = void (*)(void* context, bool level);

    explicit Line(bool level = false) : level_(level) {}

    void connect(Handler handler, void* context) {
        handler_ = handler;
        context_ = context;
    }
    bool level() const { return level_; }
    bool connected() const { return handler_ != nullptr; }

    // The chip's side: a change reaches whoever is wired, a repeat does not.
    void drive(bool level) {
        if (level == level_) return;
        level_ = level;
        if (handler_ != nullptr) handler_(context_, level);
    }

private:
    bool level_;
    Handler handler_ = nullptr;
    void* context_ = nullptr;
};

// A register, port or line of a chip as a debugger shows it: the name the
// data sheet gives it, and its value ("3F", "1", "mode 3, binary").
struct Shown {
    std::string name;
    std::string value;
};

// A byte as two hex digits, a word as four, as the debugger shows registers.
inline std::string hexDigits(unsigned value, unsigned digits = 2) {
    std::string text(digits, '0');
    for (std::size_t at = digits; at > 0; --at, value >>= 4) text[at - 1] = "0123456789ABCDEF"[value & 0xF];
    return text;
}

// A clock input fed from the machine's clock: one period of this input
// lasts tStates / clocks T-states (1/1 when the chip counts the processor's
// own CLK OUT, 2/1 for half of it, 5/2 for 3.072 MHz into 1.2288 MHz).
// Edges fall at whole multiples of the period from T-state 0.
class ClockInput {
public:
    constexpr ClockInput() = default;
    constexpr ClockInput(std::uint64_t tStates, std::uint64_t clocks)
        : tStates_(tStates == 0 ? 1 : tStates), clocks_(clocks == 0 ? 1 : clocks) {}

    // Edges in (0, time].
    constexpr std::uint64_t edgesBy(std::uint64_t time) const { return time * clocks_ / tStates_; }
    // The T-state of edge number `edge` (the first one at or after it).
    constexpr std::uint64_t timeOfEdge(std::uint64_t edge) const {
        return (edge * tStates_ + clocks_ - 1) / clocks_;
    }

private:
    std::uint64_t tStates_ = 1;
    std::uint64_t clocks_ = 1;
};

// A chip as the processor and the board see it. Registers are numbered as
// the chip decodes its address lines (A0 for the 8279, A1-A0 for the 8253
// and 8255, AD2-AD0 for the 8155); a bus masks the port or address down to
// that. `now` is the machine's T-state count at the access.
class Device {
public:
    Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    virtual ~Device() = default;

    // The RESET input: what the data sheet says a reset clears.
    virtual void reset(std::uint64_t now) = 0;

    virtual Byte read(unsigned reg, std::uint64_t now) = 0;
    virtual void write(unsigned reg, Byte value, std::uint64_t now) = 0;

    // The chip's clocks run up to `now`; lines change on the way.
    virtual void advanceTo(std::uint64_t now) { static_cast<void>(now); }
    // When a line will change by itself if nothing else happens.
    virtual std::uint64_t nextEvent() const { return NoEvent; }

    // What a student looks at: registers, ports and lines, read without
    // changing the chip (a status shown here is no status read: it clears
    // nothing). Counters are as of the last catch-up: advanceTo(now) first
    // to see them at now.
    virtual std::vector<Shown> view() const { return {}; }
};

}  // namespace devices
