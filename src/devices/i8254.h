// The 8253 and 8254 programmable interval timers: three 16-bit down
// counters, each with its CLK, GATE and OUT, in modes 0 to 5, counting in
// binary or BCD; counts written and read a byte at a time through the
// control word's read/load format, the counter latch command, and on the
// 8254 the read-back command with its status byte.
//
// Registers (A1-A0): 0-2 the counters, 3 the control word (write only).
#pragma once

#include <array>

#include "devices/device.h"

namespace devices {

class I8254 final : public Device {
public:
    enum class Part : std::uint8_t { I8253, I8254 };

    // One counter. Its clock is the board's: periodic from the machine's
    // clock through the chip, or edge by edge through clock().
    class Counter {
    public:
        // OUT: undefined at power-up, taken as high, so that no control
        // word makes a rising edge.
        Line out{true};

        // The GATE input; a rising edge is a trigger, sampled at the next CLK.
        void setGate(bool level);
        bool gate() const { return gate_; }

        // One CLK edge, exactly as the data sheet's mode descriptions go.
        void clock();
        // `edges` CLK edges: the same as that many clock() calls.
        void advance(std::uint64_t edges);
        // Edges until the next one that does more than count down by one
        // (or two, in mode 3); NoEvent when none will.
        std::uint64_t edgesToEvent() const;

        // The counting element, as a latch would catch it.
        unsigned count() const { return element_; }
        // Its mode, count register, counting element, OUT and GATE.
        std::string shown() const;

    private:
        friend class I8254;

        void control(Byte word);
        void writeByte(Byte value);
        Byte readByte();
        void latchCount();
        void latchStatus();
        void newCount(unsigned value);
        void load(unsigned value);
        void countDown(std::uint64_t steps);
        bool reachesTerminalCount();
        void countPlain(std::uint64_t edges);
        bool atPeriodStart() const;
        unsigned valueOf(unsigned count) const;
        std::uint64_t edgesToZero() const;
        unsigned period() const;

        Byte controlBits_ = 0x30;         // RW1-RW0, M2-M0 and BCD as programmed, for the status byte
        unsigned mode_ = 0;               // 0-5 (6 and 7 are written for 2 and 3)
        unsigned access_ = 3;             // RW1-RW0: 1 LSB only, 2 MSB only, 3 LSB then MSB
        bool bcd_ = false;
        unsigned countRegister_ = 0;      // CR: the count written
        unsigned element_ = 0;            // CE: the count as it runs
        bool writeMsbNext_ = false;       // of a two-byte count, the LSB has been written
        Byte lowByte_ = 0;                // that LSB
        bool readMsbNext_ = false;        // of a two-byte read, the LSB has been read
        unsigned latched_ = 0;            // OL: the output latch
        bool countLatched_ = false;
        Byte statusLatch_ = 0;
        bool statusLatched_ = false;
        bool nullCount_ = true;           // a count written and not yet loaded into CE
        bool countWritten_ = false;       // a count has been written since the control word
        bool loadPending_ = false;        // CR goes into CE at the next CLK
        bool counting_ = false;           // CE holds a count and counts down
        bool armed_ = false;              // OUT still owes the change the count was loaded for
        bool gate_ = true;
        bool triggered_ = false;          // a rising edge of GATE waits for the next CLK
        bool lowAtNextEdge_ = false;      // mode 3, odd count: the high half's extra clock
    };

    explicit I8254(Part part = Part::I8254);

    std::array<Counter, 3> counters;

    // Counters whose CLK is fed from the machine's clock; the others count
    // only the edges the board gives them.
    void setClock(unsigned counter, ClockInput clock);

    void reset(std::uint64_t now) override;
    Byte read(unsigned reg, std::uint64_t now) override;
    void write(unsigned reg, Byte value, std::uint64_t now) override;
    std::vector<Shown> view() const override;
    void advanceTo(std::uint64_t now) override;
    std::uint64_t nextEvent() const override;

    void setGate(unsigned counter, bool level, std::uint64_t now);

private:
    Part part_;
    std::array<ClockInput, 3> clocks_{};
    std::array<bool, 3> clocked_{};           // fed from the machine's clock
    std::array<std::uint64_t, 3> edgesDone_{};
};

}  // namespace devices
