// The simulator as the page drives it: the simulator's session with a
// program loaded from the listing of the last assembly, breakpoints on
// listing lines, the current listing line, input ports the page sets, and
// the output ports' and SOD's log. Running, stepping and interrupts are
// sim::Session's; this only ties them to the listing.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/disassembler.h"
#include "sim/session.h"

namespace playground {

// An OUT instruction or a change of SOD, with the T-state count after the
// instruction that made it.
struct PortEvent {
    std::uint64_t tStates = 0;
    int port = 0;  // -1 for SOD
    std::uint8_t value = 0;
};

class Session : private sim::Listener {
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

    sim::Ending step() { return simulator.step(); }
    // Runs until an ending, spending at most about budget T-states.
    sim::Ending run(std::uint64_t budget) { return simulator.run(budget); }
    sim::Ending stepOver(std::uint64_t budget) { return simulator.stepOver(budget); }
    sim::Ending runToReturn(std::uint64_t budget) { return simulator.runToReturn(budget); }

    // Returns whether the listing line now has a breakpoint: a line without
    // bytes has none.
    bool toggleBreakpoint(std::size_t fileLine);
    // The listing line of the instruction at address, 0 when it has none.
    std::size_t lineAt(std::uint16_t address) const;

    void setInput(std::uint8_t port, std::uint8_t value) { inputs_[port] = value; }

    // The events since the last call.
    std::vector<PortEvent> takeEvents();

    bool loaded() const { return loaded_; }
    // The listing's labels of addresses, to name them as the listing does.
    const sim::Labels& labels() const { return labels_; }

    sim::Session simulator;
    sim::Machine& machine = simulator.machine;

private:
    std::uint8_t input(std::uint8_t port) override { return inputs_[port]; }
    void output(std::uint8_t port, std::uint8_t value) override;
    void serialOutput(bool level) override;

    bool loaded_ = false;
    sim::Labels labels_;
    std::map<std::uint16_t, std::size_t> lineOfAddress_;  // each instruction's first byte
    std::map<std::size_t, std::uint16_t> addressOfLine_;
    std::array<std::uint8_t, sim::PortCount> inputs_{};  // what IN reads, FFH until the page sets it
    std::vector<PortEvent> events_;
};

}  // namespace playground
