// The interval timer's counters, each mode as its data sheet describes it,
// one CLK edge at a time (clock()). advance() takes the edges that only
// count down in one subtraction, and whole periods of modes 2 and 3 at
// once, so that catching up costs a few steps per change of OUT.
//
// Edge numbering used below: the first CLK edge after a count is written
// (or after a trigger on GATE) loads CR into CE; the count is then taken
// off one per edge (two in mode 3).
#include "devices/i8254.h"

namespace devices {

namespace {

constexpr Byte AccessLsb = 1, AccessMsb = 2, AccessBoth = 3;

unsigned fromBcd(unsigned value) {
    return (value >> 12 & 0xF) * 1000 + (value >> 8 & 0xF) * 100 + (value >> 4 & 0xF) * 10 + (value & 0xF);
}

unsigned toBcd(unsigned value) {
    return (value / 1000 % 10) << 12 | (value / 100 % 10) << 8 | (value / 10 % 10) << 4 | value % 10;
}

}  // namespace

// ---- one counter ----

void I8254::Counter::control(Byte word) {
    controlBits_ = static_cast<Byte>(word & 0x3F);
    access_ = word >> 4 & 3;
    mode_ = word >> 1 & 7;
    if (mode_ > 5) mode_ -= 4;  // x10 is mode 2, x11 mode 3
    bcd_ = (word & 1) != 0;
    // A control word stops the counter until a count comes: OUT low in
    // mode 0, high in the others.
    out.drive(mode_ != 0);
    nullCount_ = true;
    countWritten_ = false;
    loadPending_ = false;
    counting_ = false;
    armed_ = false;
    triggered_ = false;
    lowAtNextEdge_ = false;
    writeMsbNext_ = false;
    readMsbNext_ = false;
    countLatched_ = false;
    statusLatched_ = false;
}

void I8254::Counter::writeByte(Byte value) {
    if (access_ != AccessBoth) {
        newCount(access_ == AccessLsb ? value : static_cast<unsigned>(value) << 8);
        return;
    }
    if (!writeMsbNext_) {
        lowByte_ = value;
        writeMsbNext_ = true;
        // Mode 0: the first byte stops the count and sets OUT low at once.
        if (mode_ == 0) {
            counting_ = false;
            loadPending_ = false;
            out.drive(false);
        }
        return;
    }
    writeMsbNext_ = false;
    newCount(lowByte_ | static_cast<unsigned>(value) << 8);
}

// A whole count written. Modes 0 and 4 start it at the next CLK; modes 2
// and 3 take it at the next CLK only if they are not already counting,
// else at the end of the present period or half period; modes 1 and 5 wait
// for a trigger on GATE.
void I8254::Counter::newCount(unsigned value) {
    countRegister_ = value;
    nullCount_ = true;
    countWritten_ = true;
    switch (mode_) {
    case 0:
        out.drive(false);
        counting_ = false;
        loadPending_ = true;
        break;
    case 2:
    case 3:
        if (!counting_) loadPending_ = true;
        break;
    case 4: loadPending_ = true; break;
    default: break;
    }
}

void I8254::Counter::load(unsigned value) {
    element_ = value;
    nullCount_ = false;
    counting_ = true;
    loadPending_ = false;
}

unsigned I8254::Counter::valueOf(unsigned count) const { return bcd_ ? fromBcd(count) : count; }

// The count as a number of steps: 0 is the largest, 65536 or 10000.
unsigned I8254::Counter::period() const {
    const unsigned value = valueOf(countRegister_);
    return value == 0 ? (bcd_ ? 10000u : 65536u) : value;
}

std::uint64_t I8254::Counter::edgesToZero() const {
    const unsigned value = valueOf(element_);
    const std::uint64_t steps = value == 0 ? (bcd_ ? 10000u : 65536u) : value;
    return mode_ == 3 ? steps / 2 : steps;
}

void I8254::Counter::countDown(std::uint64_t steps) {
    const unsigned base = bcd_ ? 10000 : 65536;
    const auto taken = static_cast<unsigned>(steps % base);
    const unsigned value = (valueOf(element_) + base - taken) % base;
    element_ = bcd_ ? toBcd(value) : value;
}

// One step down; true when CE reaches 0 and OUT still owes the change the
// count was loaded for (the count goes on past 0, OUT changes once).
bool I8254::Counter::reachesTerminalCount() {
    countDown(1);
    if (element_ != 0 || !armed_) return false;
    armed_ = false;
    return true;
}

void I8254::Counter::setGate(bool level) {
    if (level && !gate_) triggered_ = true;
    gate_ = level;
    // Modes 2 and 3: GATE low stops the count and sets OUT high at once.
    if (!level && (mode_ == 2 || mode_ == 3)) {
        lowAtNextEdge_ = false;
        out.drive(true);
    }
}

void I8254::Counter::clock() {
    const bool trigger = triggered_ && countWritten_;
    triggered_ = false;
    switch (mode_) {
    case 0:
        // Interrupt on terminal count: OUT high when CE reaches 0, N+1
        // edges after the count was written; GATE low pauses the count.
        if (loadPending_) {
            load(countRegister_);
            armed_ = true;
        } else if (counting_ && gate_ && reachesTerminalCount()) {
            out.drive(true);
        }
        break;
    case 1:
        // Retriggerable one-shot: OUT low from the edge that loads after a
        // trigger until CE reaches 0, N edges later.
        if (trigger) {
            load(countRegister_);
            armed_ = true;
            out.drive(false);
        } else if (counting_ && reachesTerminalCount()) {
            out.drive(true);
        }
        break;
    case 2:
        // Rate generator: OUT low for the one edge at which CE is 1, then
        // CR is loaded again; a period of N edges.
        if (loadPending_ || trigger) {
            load(countRegister_);
            out.drive(true);
        } else if (counting_ && gate_) {
            if (element_ == 1) {
                load(countRegister_);
                out.drive(true);
            } else {
                countDown(1);
                if (element_ == 1) out.drive(false);
            }
        }
        break;
    case 3:
        // Square wave: CE counts by two from N (N-1 when odd); at 0 OUT
        // changes and CE is loaded again. An odd count's high half waits
        // one edge more, so OUT is high (N+1)/2 edges and low (N-1)/2.
        if (loadPending_ || trigger) {
            load(countRegister_ & ~1u);
            lowAtNextEdge_ = false;
            out.drive(true);
        } else if (counting_ && gate_) {
            if (lowAtNextEdge_) {
                lowAtNextEdge_ = false;
                load(countRegister_ & ~1u);
                out.drive(false);
                break;
            }
            countDown(2);
            if (element_ != 0) break;
            if ((countRegister_ & 1) != 0 && out.level()) {
                lowAtNextEdge_ = true;
            } else {
                load(countRegister_ & ~1u);
                out.drive(!out.level());
            }
        }
        break;
    case 4:
    case 5:
        // Strobes: OUT low for one edge when CE reaches 0, N+1 edges after
        // the count is written (mode 4, GATE low pauses) or after a
        // trigger (mode 5, retriggerable).
        out.drive(true);
        if (mode_ == 4 ? loadPending_ : trigger) {
            load(countRegister_);
            armed_ = true;
        } else if (counting_ && (gate_ || mode_ == 5) && reachesTerminalCount()) {
            out.drive(false);
        }
        break;
    default: break;
    }
}

std::uint64_t I8254::Counter::edgesToEvent() const {
    if (loadPending_ || (triggered_ && countWritten_)) return 1;
    if (!counting_) return NoEvent;
    switch (mode_) {
    case 0: return gate_ && armed_ ? edgesToZero() : NoEvent;
    case 1: return armed_ ? edgesToZero() : NoEvent;
    case 2:
        if (!gate_) return NoEvent;
        return element_ == 1 ? 1 : valueOf(element_) == 0 ? (bcd_ ? 9999u : 65535u) : valueOf(element_) - 1;
    case 3:
        if (!gate_) return NoEvent;
        return lowAtNextEdge_ ? 1 : edgesToZero();
    case 4:
    case 5:
        if (!out.level()) return 1;
        return armed_ && (gate_ || mode_ == 5) ? edgesToZero() : NoEvent;
    default: return NoEvent;
    }
}

// Edges at which nothing but the count changes.
void I8254::Counter::countPlain(std::uint64_t edges) {
    triggered_ = triggered_ && countWritten_;
    const bool gated = mode_ == 0 || mode_ == 2 || mode_ == 3 || mode_ == 4;
    if (!counting_ || (gated && !gate_)) return;
    countDown(mode_ == 3 ? 2 * edges : edges);
}

// Modes 2 and 3 repeat the same N edges while CR and GATE stay; whole
// periods are skipped only when no one is wired to OUT.
bool I8254::Counter::atPeriodStart() const {
    if (out.connected()) return false;
    if ((mode_ != 2 && mode_ != 3) || !counting_ || !gate_ || nullCount_ || triggered_ || loadPending_) return false;
    if (!out.level() || lowAtNextEdge_) return false;
    return element_ == (mode_ == 3 ? (countRegister_ & ~1u) : countRegister_);
}

void I8254::Counter::advance(std::uint64_t edges) {
    while (edges > 0) {
        if (atPeriodStart()) {
            edges %= period();
            if (edges == 0) break;
        }
        const std::uint64_t toEvent = edgesToEvent();
        if (toEvent > edges) {
            countPlain(edges);
            break;
        }
        countPlain(toEvent - 1);
        clock();
        edges -= toEvent;
    }
}

Byte I8254::Counter::readByte() {
    if (statusLatched_) {
        statusLatched_ = false;
        return statusLatch_;
    }
    const unsigned value = countLatched_ ? latched_ : element_;
    const auto low = static_cast<Byte>(value);
    const auto high = static_cast<Byte>(value >> 8);
    switch (access_) {
    case AccessLsb: countLatched_ = false; return low;
    case AccessMsb: countLatched_ = false; return high;
    default: break;
    }
    if (!readMsbNext_) {
        readMsbNext_ = true;
        return low;
    }
    readMsbNext_ = false;
    countLatched_ = false;
    return high;
}

// A latch holds until it is read; a second latch command before then is ignored.
void I8254::Counter::latchCount() {
    if (countLatched_) return;
    latched_ = element_;
    countLatched_ = true;
}

// Status: OUT, NULL COUNT, then RW1 RW0 M2 M1 M0 BCD as programmed.
void I8254::Counter::latchStatus() {
    if (statusLatched_) return;
    statusLatch_ = static_cast<Byte>((out.level() ? 0x80 : 0) | (nullCount_ ? 0x40 : 0) | controlBits_);
    statusLatched_ = true;
}

// ---- the chip ----

I8254::I8254(Part part) : part_(part) {}

void I8254::setClock(unsigned counter, ClockInput clock) {
    clocks_.at(counter) = clock;
    clocked_.at(counter) = true;
}

// The chip has no RESET input, and its state after power-up is undefined:
// a board's reset leaves it as it is.
void I8254::reset(std::uint64_t now) { advanceTo(now); }

std::string I8254::Counter::shown() const {
    // A BCD count's four digits are its hexadecimal ones.
    return "mode " + std::to_string(mode_) + (bcd_ ? ", BCD" : ", binary") + ", count " + hexDigits(countRegister_, 4) +
           ", element " + hexDigits(element_, 4) + ", OUT " +
           (out.level() ? "1" : "0") + ", GATE " + (gate_ ? "1" : "0");
}

std::vector<Shown> I8254::view() const {
    return {{"counter 0", counters[0].shown()}, {"counter 1", counters[1].shown()}, {"counter 2", counters[2].shown()}};
}

Byte I8254::read(unsigned reg, std::uint64_t now) {
    advanceTo(now);
    reg &= 3;
    if (reg == 3) return 0xFF;  // the control word cannot be read
    return counters[reg].readByte();
}

void I8254::write(unsigned reg, Byte value, std::uint64_t now) {
    advanceTo(now);
    reg &= 3;
    if (reg != 3) {
        counters[reg].writeByte(value);
        return;
    }
    const unsigned select = value >> 6;
    if (select == 3) {
        // Read-back (8254 only; the 8253 knows no such word): bit 5 low
        // latches the counts, bit 4 low the status, of the counters whose
        // bits 1-3 are set.
        if (part_ == Part::I8253) return;
        for (unsigned i = 0; i < 3; ++i) {
            if ((value & (2u << i)) == 0) continue;
            if ((value & 0x10) == 0) counters[i].latchStatus();
            if ((value & 0x20) == 0) counters[i].latchCount();
        }
        return;
    }
    if ((value & 0x30) == 0) {
        counters[select].latchCount();
    } else {
        counters[select].control(value);
    }
}

void I8254::setGate(unsigned counter, bool level, std::uint64_t now) {
    advanceTo(now);
    counters.at(counter).setGate(level);
}

void I8254::advanceTo(std::uint64_t now) {
    for (unsigned i = 0; i < 3; ++i) {
        if (!clocked_[i]) continue;
        const std::uint64_t target = clocks_[i].edgesBy(now);
        if (target <= edgesDone_[i]) continue;
        counters[i].advance(target - edgesDone_[i]);
        edgesDone_[i] = target;
    }
}

std::uint64_t I8254::nextEvent() const {
    std::uint64_t next = NoEvent;
    for (unsigned i = 0; i < 3; ++i) {
        if (!clocked_[i]) continue;
        const std::uint64_t edges = counters[i].edgesToEvent();
        if (edges == NoEvent) continue;
        const std::uint64_t time = clocks_[i].timeOfEdge(edgesDone_[i] + edges);
        if (time < next) next = time;
    }
    return next;
}

}  // namespace devices
