// The simulator as the page drives it: the simulator's session with a
// program loaded from the listing of the last assembly, breakpoints on
// listing lines, the current listing line, input ports the page sets, and
// the output ports' and SOD's log. Running, stepping and interrupts are
// sim::Session's; this only ties them to the listing. A board may stand
// around the processor (src/boards): its ROM (its own, or one the user
// loads) and the program share its memory, and a reset starts the whole
// board afresh.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "boards/board.h"

#include "sim/disassembler.h"
#include "sim/port_inputs.h"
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
    // Returns the reasons the listing cannot be loaded, each at a line of
    // the listing named listingName, empty when it was loaded. One that is
    // refused leaves no program: the memory is empty (on a board, the
    // board's own) and the processor as at reset, so that nothing of an
    // earlier program passes for this one's. On a board, the listing's
    // bytes go over the board's memory.
    std::vector<std::string> load(const std::string& listing, const std::string& listingName,
                                  std::optional<std::uint16_t> start, sim::Model model);

    // The board around the processor from now on, or none; the memory is the
    // board's with its ROM and no program, started at reset (0000H). Throws
    // boards::BoardError when the board cannot be built.
    void setBoard(std::optional<boards::BoardSpec> spec);
    // A ROM image of the user's (Intel HEX, or binary from 0000H, by the
    // rule of --rom) in place of
    // the board's own; an empty content puts the board's own back. Throws
    // as85sim::LoadError when it is refused; the memory is then unchanged.
    // Takes effect, with no program, at the next setBoard or startAtReset.
    void setRom(std::string_view content, const std::string& name);
    // Whether a board's console that is there only on request (the sdk85's
    // terminal on SID and SOD, the command line's --tty) is wired; it takes
    // effect at the next setBoard.
    void setTerminal(bool on) { terminal_ = on; }
    // The board's memory and ROM without the program, started at reset.
    void startAtReset();
    boards::Board* board() { return board_.get(); }
    // The board's switches, bit 7 first, 1 closed; they stay set as the
    // board is reset and a program loaded, as a kit's switches stay put.
    void setSwitches(std::uint8_t levels);
    // What the board's console printed since the last call.
    std::string takeConsole();

    // Back to the loaded program's first state, on the given model (a
    // board's own model on a board, its chips and panel as at power-on);
    // the breakpoints and input ports stay, each port's list read again
    // from its first byte.
    void reset(sim::Model model);

    sim::Ending step() { return simulator.step(); }
    // Runs until an ending, spending at most about budget T-states. On a
    // board the budget's time passes in a HLT that nothing of the board's
    // will end, as it does on the kit, where a key may end it yet.
    sim::Ending run(std::uint64_t budget);
    sim::Ending stepOver(std::uint64_t budget) { return simulator.stepOver(budget); }
    sim::Ending runToReturn(std::uint64_t budget) { return simulator.runToReturn(budget); }

    // Returns whether the listing line now has a breakpoint: a line without
    // bytes has none.
    bool toggleBreakpoint(std::size_t fileLine);
    // The listing line of the instruction at address, 0 when it has none.
    std::size_t lineAt(std::uint16_t address) const;

    // What IN reads from the port: the bytes in order, then FFH.
    void setInput(std::uint8_t port, std::vector<std::uint8_t> bytes) { inputs_.set(port, std::move(bytes)); }
    const sim::PortInputs& inputs() const { return inputs_; }

    // The events since the last call.
    std::vector<PortEvent> takeEvents();

    bool loaded() const { return loaded_; }
    // The listing's labels of addresses, to name them as the listing does.
    const sim::Labels& labels() const { return labels_; }

    sim::Session simulator;
    sim::Machine& machine = simulator.machine;

private:
    // The console's host side in the page: what the board prints is kept
    // for takeConsole; typed characters go straight onto the line.
    class PageConsole final : public boards::Console {
    public:
        void put(sim::Byte character) override { printed += static_cast<char>(character); }
        std::optional<sim::Byte> get() override { return std::nullopt; }
        std::string printed;
    };

    // Lays the board's memory, the ROM and the program's bytes into the
    // simulator, starting at start, and resets.
    void place(std::uint16_t start, sim::Model model);

    std::uint8_t input(std::uint8_t port) override { return inputs_.read(port); }
    void output(std::uint8_t port, std::uint8_t value) override;
    void serialOutput(bool level) override;

    bool loaded_ = false;
    sim::Labels labels_;
    std::map<std::uint16_t, std::size_t> lineOfAddress_;  // each instruction's first byte
    std::map<std::size_t, std::uint16_t> addressOfLine_;
    sim::PortInputs inputs_;
    std::vector<PortEvent> events_;
    // The program's bytes, laid over whatever memory is under them.
    std::array<std::uint8_t, sim::MemorySize> program_{};
    std::bitset<sim::MemorySize> programBytes_;
    std::optional<boards::BoardSpec> boardSpec_;
    std::optional<std::array<std::uint8_t, sim::MemorySize>> userRom_;  // with romBytes_ the bytes it fills
    std::bitset<sim::MemorySize> romBytes_;
    std::unique_ptr<boards::Board> board_;
    std::optional<std::uint8_t> switches_;
    bool terminal_ = false;
    PageConsole console_;
};

}  // namespace playground
