// A machine around the processor: 64 KiB of memory of which ranges can be
// read-only, 256 input and 256 output ports served by callbacks, the serial
// lines, the interrupt inputs, the counters of T-states and instructions,
// and the bus: chips (devices::Device) at ports and at memory ranges, and
// the chips whose clocks run on their own, whose next events end the runs.
//
// How to drive it:
//   sim::Machine m(sim::Model::I8085);        // reset state, memory zero
//   m.load(0x2000, bytes);  m.cpu.pc = 0x2000;
//   m.setPorts(readPort, writePort, context); // optional; inputs read FFH
//   sim::Stop why = m.run(1'000'000);         // at most about a million T-states
//   // or one instruction at a time: sim::Event e = m.step();
// Between calls every field of m.cpu may be read and set. Interrupts are
// raised through trap(), rst75(), setRst65(), setRst55(), setIntr(), between
// calls or from a port callback; they are taken before the next
// instruction, by step() and run() alike. A port callback may call
// requestStop() to end run() after the current instruction. In HLT no time
// passes by itself unless a timed chip has an event to come: step() and
// run() report Halted, and a driver that lets time pass (waiting for an
// interrupt it will raise at a later T-state) adds it to tStates. Nothing
// is allocated while instructions run.
//
// The bus, as a board wires it:
//   m.attachPorts(riot, 0x20, 0x27, 7);       // OUT 21H writes register 1
//   m.attachMemory(kdc, 0x1800, 0x19FF, 8, 1); // 1900H is register 1 (A8)
//   m.addTimed(riot);                          // its TIMER OUT is wired
// A port no chip holds goes to the callbacks. Instruction fetches and the
// stack see plain memory; the data reads and writes of instructions reach a
// chip's range. A timed chip is caught up (advanceTo) once the machine's
// T-states reach its nextEvent(), at the end of the instruction during
// which it fell, so that the lines it drives are seen before the next one,
// as the processor samples its interrupt inputs.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "devices/device.h"
#include "sim/cpu.h"

namespace sim {

inline constexpr std::size_t MemorySize = 0x10000;
inline constexpr int PortCount = 256;

// Returns the byte an IN instruction reads from a port.
using InputHandler = Byte (*)(void* context, Byte port);
// Receives the byte an OUT instruction writes to a port.
using OutputHandler = void (*)(void* context, Byte port, Byte value);
// Receives the SOD line each time SIM sets it (8085 only).
using SerialHandler = void (*)(void* context, bool level);
// Told of each interrupt the processor takes, with its vector, once the
// return address is pushed: a device holding a level line drops it here.
using AcknowledgeHandler = void (*)(void* context, Word vector);
// The three bytes an interrupt controller puts on the bus for INTR's
// acknowledge cycles: a CALL (CDH) and its address, or an RST in the first.
using VectorSource = std::array<Byte, 3> (*)(void* context);

// What one step did.
enum class Event : std::uint8_t {
    Executed,     // an instruction ran (HLT included: it enters the halted state)
    Interrupted,  // an interrupt was taken: its return address pushed, PC at its vector
    Halted,       // halted with no interrupt to take: nothing happened, no time passed
};

// Why run() returned.
enum class Stop : std::uint8_t {
    Halted,      // halted with no interrupt to take (see Cpu::ie for whether one could still come)
    Breakpoint,  // PC reached a breakpoint (not checked before the first instruction of the run)
    Budget,      // the T-state budget of the call was spent
    Requested,   // a callback called requestStop()
    Returned,    // the return watched for (watchReturn) happened
};

// A set of addresses, one bit each.
class Breakpoints {
public:
    void set(Word address) {
        count_ += has(address) ? 0 : 1;
        bits_[address >> 6] |= std::uint64_t{1} << (address & 63);
    }
    void clear(Word address) {
        count_ -= has(address) ? 1 : 0;
        bits_[address >> 6] &= ~(std::uint64_t{1} << (address & 63));
    }
    void clearAll() {
        bits_.fill(0);
        count_ = 0;
    }
    bool has(Word address) const { return (bits_[address >> 6] >> (address & 63)) & 1; }
    // No address is set: a run need not look at PC between instructions.
    bool empty() const { return count_ == 0; }

private:
    std::array<std::uint64_t, MemorySize / 64> bits_{};
    unsigned count_ = 0;  // addresses set
};

class Machine {
public:
    explicit Machine(Model model = Model::I8085);

    Cpu cpu;

    // Counted since construction or the last reset(); the driver may set
    // them. During a port callback, tStates already includes the whole IN or
    // OUT instruction.
    std::uint64_t tStates = 0;
    std::uint64_t instructions = 0;  // instructions executed; taking an interrupt is not one

    // Back to the power-on state of the model (resetState), counters zero.
    // Memory, read-only ranges and handlers stay.
    void reset(Model model);
    void reset() { reset(cpu.model); }

    // Memory as the processor sees it. Reading is never refused; writing by
    // the processor to a read-only byte is ignored. poke and load write
    // regardless of read-only ranges: they are the loader's and debugger's.
    Byte peek(Word address) const { return memory_[address]; }
    void poke(Word address, Byte value) { memory_[address] = value; }
    void load(Word address, std::span<const Byte> bytes);  // wraps around at FFFFH
    std::span<const Byte, MemorySize> memory() const { return memory_; }

    // first..last inclusive.
    void setReadOnly(Word first, Word last, bool readOnly = true);
    bool isReadOnly(Word address) const { return (readOnly_[address >> 6] >> (address & 63)) & 1; }

    void setPorts(InputHandler input, OutputHandler output, void* context);
    void setSerialOutput(SerialHandler handler, void* context);
    // The SOD handler in place and its context: a driver that puts its own
    // there for a while (a board's terminal) gives this one back after.
    SerialHandler serialOutput() const { return serial_; }
    void* serialOutputContext() const { return serialContext_; }
    void setAcknowledge(AcknowledgeHandler handler, void* context);
    void setSid(bool level) { cpu.sid = level; }

    // The bus. Port p of first..last reaches register (p & registerMask) of
    // the chip; address a of first..last register ((a >> registerShift) &
    // registerMask), and the processor's writes there no longer reach
    // memory. detachAll leaves a machine with no chip, as constructed.
    void attachPorts(devices::Device& chip, Byte first, Byte last, unsigned registerMask);
    void attachMemory(devices::Device& chip, Word first, Word last, unsigned registerShift, unsigned registerMask);
    void addTimed(devices::Device& chip);
    void detachAll();
    // Catches up each timed chip whose event is due; returns the T-state of
    // the next event of any of them (devices::NoEvent when none is to come).
    std::uint64_t catchUp();
    // With a source, INTR takes the bytes it gives in place of the RST of
    // setIntr: an 8259 on INTR.
    void setVectorSource(VectorSource source, void* context);
    // A board's judgement, asked in HLT: true when none of the timed chips'
    // events to come can wake the processor, so that HLT stops the run
    // (Stop::Halted) as on a machine with no chip. None: they can.
    using Wakeless = bool (*)(void* context);
    void setWakeless(Wakeless judge, void* context) {
        wakeless_ = judge;
        wakelessContext_ = context;
    }
    bool wakeless() const { return wakeless_ != nullptr && wakeless_(wakelessContext_); }

    // Interrupt inputs. On the 8080 only INTR exists: the others are ignored.
    void trap();                   // a rising edge on TRAP
    void rst75();                  // a rising edge on RST 7.5: sets its latch
    void setRst65(bool level);
    void setRst55(bool level);
    // INTR held high (or released); when taken, the processor executes the
    // RST instruction given (C7H, CFH, ... FFH).
    void setIntr(bool level, Byte rstOpcode = 0xFF);

    Event step();

    // Runs until a stop: spends at most about tStateBudget T-states (the
    // last instruction may pass it by its own length).
    Stop run(std::uint64_t tStateBudget, const Breakpoints* breakpoints = nullptr);

    void requestStop() {
        stopRequested_ = true;
        lookUp();
    }

    // A routine's return to watch for: a return (RET, its 8080 twin, or a
    // conditional return taken) that leaves SP above sp, as the one that
    // leaves a routine entered with SP at sp does. run() stops after it
    // with Stop::Returned; after step(), returned() tells.
    void watchReturn(Word sp) {
        returnAbove_ = sp;
        returned_ = false;
    }
    void unwatchReturn() { watchReturn(NoReturnWatched); }
    bool returned() const { return returned_; }

private:
    template <Model M> Event stepAs();
    // The run loop starts on a 64-byte line: where it starts within one
    // (which the link decides, program by program) moved its speed by a
    // fifth on this core, so every program that links it runs it at one.
    template <Model M, bool WithBreakpoints>
    [[gnu::aligned(64)]] Stop runAs(std::uint64_t budget, const Breakpoints* breakpoints);
    template <Model M> void executeNext();
    template <Model M, int Op> void execute();
    template <Model M> bool takeInterrupt();
    template <Model M> bool interruptDue() const;
    // Ends run()'s straight stretch of instructions: the next one is taken
    // the long way, with the interrupts, the halted state and the stop
    // request looked at.
    void lookUp() { straightUntil_ = 0; }
    // After every return: is it the one watched for?
    void noteReturn() {
        if (cpu.sp > returnAbove_) {
            returned_ = true;
            lookUp();
        }
    }

    // Opcodes, immediates and the stack: plain memory.
    Byte fetch(Word address) const { return memory_[address]; }
    Word fetchWordAt(Word address) const;
    // An instruction's data: a page that holds a chip takes the long way.
    Byte read(Word address) {
        if (devicePages_[address >> 8]) [[unlikely]] return readDevice(address);
        return memory_[address];
    }
    void write(Word address, Byte value) {
        if (isReadOnly(address)) [[unlikely]] {
            if (devicePages_[address >> 8]) writeDevice(address, value);
            return;
        }
        memory_[address] = value;
    }
    Byte readDevice(Word address);
    void writeDevice(Word address, Byte value);
    Word readWord(Word address);
    void writeWord(Word address, Word value);
    Word fetchWord();
    void push(Word value);
    Word pop();
    void call(Word target);
    Byte readPort(Byte port);
    void writePort(Byte port, Byte value);

    std::array<Byte, MemorySize> memory_{};
    std::array<std::uint64_t, MemorySize / 64> readOnly_{};

    struct PortChip {
        devices::Device* chip = nullptr;
        unsigned registerMask = 0;
    };
    struct MemoryChip {
        devices::Device* chip;
        Word first;
        Word last;
        unsigned registerShift;
        unsigned registerMask;
    };
    std::array<PortChip, PortCount> portChips_{};
    std::vector<MemoryChip> memoryChips_;
    std::array<bool, MemorySize / 256> devicePages_{};  // a chip's range touches the page
    std::vector<devices::Device*> timed_;
    VectorSource vectorSource_ = nullptr;
    void* vectorContext_ = nullptr;
    Wakeless wakeless_ = nullptr;
    void* wakelessContext_ = nullptr;
    InputHandler input_ = nullptr;
    OutputHandler output_ = nullptr;
    void* portContext_ = nullptr;
    SerialHandler serial_ = nullptr;
    void* serialContext_ = nullptr;
    AcknowledgeHandler acknowledge_ = nullptr;
    void* acknowledgeContext_ = nullptr;
    bool stopRequested_ = false;
    // Above any SP: no return is watched for.
    static constexpr Word NoReturnWatched = 0xFFFF;
    Word returnAbove_ = NoReturnWatched;
    bool returned_ = false;
    // run() executes instructions one after the other with no other check
    // while tStates is below this: the end of its budget, or 0 once
    // something may need the long way (an interrupt input or EI, SIM, HLT,
    // a port callback, a stop request).
    std::uint64_t straightUntil_ = 0;
};

}  // namespace sim
