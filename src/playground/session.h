// The simulator as the page drives it: a program loaded from the listing of
// the last assembly, run, stepped and stepped over, breakpoints on listing
// lines, the current listing line, input ports the page sets, the output
// ports' log, the SOD line and the interrupt buttons. The machine itself is
// the simulator library's; this only ties it to the listing.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/machine.h"

namespace playground {

enum class Ending : std::uint8_t {
    Stepped,     // the one instruction of a step ran
    Halted,      // HLT, and no interrupt waiting to end it
    Breakpoint,  // PC reached a breakpoint
    Returned,    // step over: back after the call
    Budget,      // the T-states given to the call are spent; the page may go on
};

enum class Line : std::uint8_t { Trap, Rst75, Rst65, Rst55 };

// An OUT instruction or a change of SOD, with the T-state count after the
// instruction that made it.
struct PortEvent {
    std::uint64_t tStates = 0;
    int port = 0;  // -1 for SOD
    std::uint8_t value = 0;
};

class Session {
public:
    Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Loads the listing's bytes at their addresses, the rest of memory zero,
    // and starts at start (the .END address) or else at the lowest byte.
    // Returns the reasons the listing cannot be loaded, empty when it was.
    std::vector<std::string> load(const std::string& listing, std::optional<std::uint16_t> start, sim::Model model);

    // Back to the loaded program's first state, on the given model; the
    // breakpoints and input ports stay.
    void reset(sim::Model model);

    Ending step();
    // Runs until an ending, spending at most about budget T-states.
    Ending run(std::uint64_t budget);
    // A call (or RST) runs until it returns; any other instruction is a step.
    Ending stepOver(std::uint64_t budget);

    // Returns whether the listing line now has a breakpoint: a line without
    // bytes has none.
    bool toggleBreakpoint(std::size_t fileLine);
    // The listing line of the instruction at address, 0 when it has none.
    std::size_t lineAt(std::uint16_t address) const;

    void raise(Line line);
    void setInput(std::uint8_t port, std::uint8_t value) { inputs_[port] = value; }
    std::uint8_t input(std::uint8_t port) const { return inputs_[port]; }

    // The events since the last call.
    std::vector<PortEvent> takeEvents();

    bool loaded() const { return loaded_; }

    sim::Machine machine;

private:
    static std::uint8_t readPort(void* self, std::uint8_t port);
    static void writePort(void* self, std::uint8_t port, std::uint8_t value);
    static void serialOut(void* self, bool level);
    Ending runUntil(std::uint64_t budget, std::optional<std::uint16_t> returnTo, std::uint16_t returnSp);
    sim::Event stepOne();

    std::vector<std::pair<std::uint16_t, std::uint8_t>> program_;  // the loaded bytes
    std::uint16_t start_ = 0;
    bool loaded_ = false;
    std::map<std::uint16_t, std::size_t> lineOfAddress_;  // each instruction's first byte
    std::map<std::size_t, std::uint16_t> addressOfLine_;
    sim::Breakpoints breakpoints_;
    std::array<std::uint8_t, sim::PortCount> inputs_{};  // what IN reads, FFH until the page sets it
    std::vector<PortEvent> events_;
};

}  // namespace playground
