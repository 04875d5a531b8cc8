// The bus in the machine: a chip at ports and at a memory range sees the
// registers its address lines decode, plain memory beside it stays memory,
// a timed chip's event ends the run at the end of the instruction during
// which it falls (and passes at once in HLT), and an interrupt controller's
// CALL is executed as INTR's instruction. Times are the 8085's T-states:
// MVI 7, OUT/IN 10, STA/LDA 13, MOV M,r 7, LXI 10, NOP 4, HLT 5, EI 4,
// CALL 18, and 12 to take an interrupt as an RST.
#include <gtest/gtest.h>

#include <vector>

#include "program.h"
#include "sim/machine.h"

namespace {

using sim::Byte;

// A chip that records what reaches it; a read gives 40H + the register.
class Recorder final : public devices::Device {
public:
    struct Access {
        bool write;
        unsigned reg;
        Byte value;
        std::uint64_t at;
        bool operator==(const Access&) const = default;
    };
    std::vector<Access> accesses;
    std::vector<std::uint64_t> caughtUp;
    std::uint64_t event = devices::NoEvent;
    sim::Machine* raiseTrapOn = nullptr;  // the event raises TRAP there

    void reset(std::uint64_t) override {}
    Byte read(unsigned reg, std::uint64_t now) override {
        accesses.push_back({false, reg, 0, now});
        return static_cast<Byte>(0x40 + reg);
    }
    void write(unsigned reg, Byte value, std::uint64_t now) override { accesses.push_back({true, reg, value, now}); }
    void advanceTo(std::uint64_t now) override {
        if (now < event) return;
        caughtUp.push_back(now);
        event = devices::NoEvent;
        if (raiseTrapOn != nullptr) raiseTrapOn->trap();
    }
    std::uint64_t nextEvent() const override { return event; }
};

void load(sim::Machine& m, const std::string& source) {
    const as85sim::ProgramImage image = boardtest::assembled(source);
    m.load(0, image.memory);
    m.cpu.pc = image.start.value_or(0);
}

TEST(Bus, PortsReachTheChipsRegistersByItsMaskAndOtherPortsFloat) {
    sim::Machine m;
    Recorder chip;
    m.attachPorts(chip, 0x20, 0x27, 7);
    load(m, R"(
        .ABS
START:  MVI A,5
        OUT 23H                 ; register 3 at T 17
        IN 26H                  ; register 6 at T 27: 46H
        MOV B,A
        IN 28H                  ; no chip: the bus floats
        HLT
        .END START
)");
    EXPECT_EQ(m.run(1000), sim::Stop::Halted);
    const std::vector<Recorder::Access> expected = {{true, 3, 5, 17}, {false, 6, 0, 27}};
    EXPECT_EQ(chip.accesses, expected);
    EXPECT_EQ(m.cpu.b, 0x46);
    EXPECT_EQ(m.cpu.a, 0xFF);
}

TEST(Bus, AMemoryRangeDecodesItsRegisterBitAndLeavesTheMemoryBesideIt) {
    sim::Machine m;
    Recorder chip;
    m.attachMemory(chip, 0x1800, 0x19FF, 8, 1);  // A8 selects the register
    load(m, R"(
        .ABS
START:  MVI A,12H
        STA 1900H               ; register 1 at T 20
        LXI HL,18FFH
        MOV M,A                 ; register 0 at T 37
        LDA 1800H               ; register 0 at T 50: 40H
        MOV B,A
        MVI A,34H
        STA 1A00H               ; plain memory, on the next page
        STA 17FFH               ; and just below the range
        LDA 1A00H
        HLT
        .END START
)");
    EXPECT_EQ(m.run(1000), sim::Stop::Halted);
    const std::vector<Recorder::Access> expected = {{true, 1, 0x12, 20}, {true, 0, 0x12, 37}, {false, 0, 0, 50}};
    EXPECT_EQ(chip.accesses, expected);
    EXPECT_EQ(m.cpu.b, 0x40);
    EXPECT_EQ(m.cpu.a, 0x34);
    EXPECT_EQ(m.peek(0x17FF), 0x34);
    EXPECT_EQ(m.peek(0x1900), 0x00) << "a chip's range is no memory";
}

TEST(Bus, ATimedChipIsCaughtUpAtTheEndOfTheInstructionItsEventFallsIn) {
    // NOP (4) and JMP (10) from T 0: the NOPs end at 4, 18, 32, ... 102.
    // An event at 100 falls in the NOP that ends at 102, and the TRAP it
    // raises is taken there: 102 + 12, then its HLT.
    sim::Machine m;
    Recorder chip;
    chip.event = 100;
    chip.raiseTrapOn = &m;
    m.addTimed(chip);
    load(m, R"(
        .ABS
        . = 24H
        HLT                     ; TRAP
        . = 100H
START:  NOP
        JMP START
        .END START
)");
    EXPECT_EQ(m.run(100'000), sim::Stop::Halted);
    EXPECT_EQ(chip.caughtUp, (std::vector<std::uint64_t>{102}));
    EXPECT_EQ(m.tStates, 102u + 12 + 5);
}

TEST(Bus, InHltTheTimeUpToTheNextEventPassesAtOnce) {
    sim::Machine m;
    Recorder chip;
    chip.event = 500;
    chip.raiseTrapOn = &m;
    m.addTimed(chip);
    load(m, R"(
        .ABS
        . = 24H
        HLT                     ; TRAP
        . = 100H
START:  HLT
        .END START
)");
    EXPECT_EQ(m.run(100'000), sim::Stop::Halted);
    EXPECT_EQ(chip.caughtUp, (std::vector<std::uint64_t>{500}));
    EXPECT_EQ(m.tStates, 500u + 12 + 5);
    EXPECT_EQ(m.cpu.pc, 0x25);
    EXPECT_EQ(m.peek(0xFFFE) | m.peek(0xFFFF) << 8, 0x101) << "the return address is past the first HLT";
}

TEST(Bus, AnInterruptControllersCallIsIntrsInstruction) {
    sim::Machine m;
    m.setVectorSource([](void*) { return std::array<Byte, 3>{0xCD, 0x34, 0x12}; }, nullptr);
    load(m, R"(
        .ABS
        . = 1234H
        HLT
        . = 100H
START:  LXI SP,2000H
        EI
        HLT
        .END START
)");
    m.setIntr(true);
    EXPECT_EQ(m.run(1000), sim::Stop::Halted);
    EXPECT_EQ(m.cpu.pc, 0x1235);
    EXPECT_EQ(m.peek(0x1FFE) | m.peek(0x1FFF) << 8, 0x105);
    // LXI 10, EI 4, HLT 5 (INTR waits for the instruction after EI), CALL 18, HLT 5.
    EXPECT_EQ(m.tStates, 10u + 4 + 5 + 18 + 5);
}

}  // namespace
