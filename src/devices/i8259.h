// The 8259A programmable interrupt controller in the 8080/8085 mode: eight
// requests IR0-IR7, edge or level triggered, the initialisation words
// ICW1-ICW4, the operation words (the mask, the end-of-interrupt and
// rotation commands, the register and poll reads, the special mask mode),
// and the CALL instruction it puts on the data bus during the processor's
// three INTA cycles.
//
// Registers (A0): 0 ICW1, OCW2, OCW3 and the IRR/ISR/poll read; 1 ICW2-ICW4,
// OCW1 and the IMR read. One chip alone: ICW3 is taken, but slaves on the
// cascade lines are not modelled.
#pragma once

#include <array>

#include "devices/device.h"

namespace devices {

class I8259 final : public Device {
public:
    Line intr;  // INT, wired to the processor's INTR

    // No RESET input: the chip waits for ICW1 whatever the board does.
    void reset(std::uint64_t now) override { static_cast<void>(now); }
    Byte read(unsigned reg, std::uint64_t now) override;
    void write(unsigned reg, Byte value, std::uint64_t now) override;
    std::vector<Shown> view() const override;

    // An IR input rises or falls.
    void setRequest(unsigned level, bool high);

    // The three INTA cycles: CALL (CDH), then the low and high bytes of
    // the routine's address. With no request left at the first cycle, the
    // chip answers as for IR7 without setting it in service.
    std::array<Byte, 3> acknowledge();

    Byte inService() const { return isr_; }
    Byte requests() const;

private:
    int highestRequest() const;
    int highestInService() const;
    void endOfInterrupt(unsigned command, unsigned level);
    void update();

    enum class Expect : std::uint8_t { Icw2, Icw3, Icw4, Ready };

    Expect expect_ = Expect::Ready;
    Byte icw1_ = 0;              // A7-A5, LTIM, ADI, SNGL, IC4
    Byte icw2_ = 0;              // A15-A8
    Byte icw3_ = 0;
    bool autoEoi_ = false;       // ICW4 AEOI
    bool rotateOnAutoEoi_ = false;
    Byte imr_ = 0;               // OCW1: 1 masks the level
    Byte isr_ = 0;               // levels in service
    Byte edges_ = 0;             // edge-triggered requests latched since the last rising edge
    Byte levels_ = 0;            // the IR inputs as they are now
    unsigned lowest_ = 7;        // the level of lowest priority
    bool specialMask_ = false;   // special mask mode
    bool readIsr_ = false;       // OCW3 RR/RIS: the read at A0 = 0 gives the ISR, else the IRR
    bool pollNext_ = false;      // OCW3 P: the next read at A0 = 0 is the poll word
};

}  // namespace devices
