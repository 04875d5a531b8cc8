// One run of a program on the simulated machine, as the command line and the
// debugger drive it: input ports fed from lists and output ports reported
// with their T-state, interrupts raised at given T-states, CP/M's BDOS
// served through two stubs in low memory, a trace line per instruction, and
// the reasons a run ends.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "as85sim/checks.h"
#include "as85sim/program_image.h"
#include "sim/machine.h"

namespace as85sim {

enum class Line { Trap, Rst75, Rst65, Rst55, Intr };

struct Interrupt {
    Line line = Line::Trap;
    std::uint8_t rst = 7;  // INTR only: the n of the RST n on the bus
    std::uint64_t at = 0;  // T-state at which the line is raised
};

// "TRAP", "RST7.5", "RST6.5", "RST5.5", or "RSTn" for INTR with RST n, in
// either case, blanks ignored; nullopt for anything else.
std::optional<Interrupt> interruptNamed(const std::string& name);
std::string nameOf(const Interrupt& interrupt);

struct SessionSettings {
    sim::Model model = sim::Model::I8085;
    bool cpm = false;  // BDOS stubs at 0000H and 0005H, served by the host
    std::map<std::uint8_t, std::vector<std::uint8_t>> inputs;  // what IN reads from each port, in order
    std::vector<Interrupt> interrupts;
    std::uint64_t maxCycles = 0;  // a run ends when the T-state count reaches this
    bool trace = false;
};

// Why a run came back.
enum class Ending {
    Halted,      // HLT, and no interrupt can end it
    CpmExit,     // CP/M mode: the program jumped to 0000H (or called BDOS function 0)
    Breakpoint,  // PC reached a breakpoint
    Returned,    // the debugger's step over: back after the CALL
    Stepped,     // the debugger's count of instructions is done
    CycleLimit,  // maxCycles reached: a runaway
};

// The stubs that hand CP/M's BDOS to the host: OUT 0 at 0000H ends the
// run, OUT 1 and RET at 0005H serve the function in C. The word at 0006H,
// C901H, is then the top of memory a CP/M program reads there.
inline constexpr std::uint8_t CpmStubs[] = {0xD3, 0x00, 0x00, 0x00, 0x00, 0xD3, 0x01, 0xC9};
inline constexpr std::uint16_t CpmProgramStart = 0x0100;

// Memory from first to last, 16 bytes a line: address, bytes, and the
// bytes as characters ('.' for those that do not print).
std::string hexDump(const sim::Machine& machine, std::uint16_t first, std::uint16_t last);

class Session {
public:
    // trace lines and the reports of OUT and SOD go to log; BDOS output to
    // console; warnings to err.
    Session(const ProgramImage& image, const SessionSettings& settings, std::ostream& log, std::ostream& console,
            std::ostream& err);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    sim::Machine machine;
    sim::Breakpoints breakpoints;

    // Runs until one of the endings. A breakpoint at the PC it starts from
    // does not stop it, so that a run can go on from one. instructionLimit
    // counts steps (an interrupt taken is one); returnTo stops where PC is
    // that address with SP at or above returnSp.
    Ending run(std::uint64_t instructionLimit = UINT64_MAX, std::optional<std::uint16_t> returnTo = std::nullopt,
               std::uint16_t returnSp = 0);

    // Raises a line now, as --irq does at its T-state.
    void raise(const Interrupt& interrupt);

    // Label of an address, or empty.
    const std::string& labelAt(std::uint16_t address) const;
    // The instruction at an address as the trace shows it: label, bytes and
    // text; a transfer to a labelled address names the label.
    std::string instructionText(std::uint16_t address) const;
    std::string bytesText(std::uint16_t address) const;

    // "T-states A=.. BC=.... DE=.... HL=.... SP=.... FLAGS": after an
    // instruction, in the trace and the summary.
    std::string registers() const;

    void setTrace(bool on) { trace_ = on; }
    bool tracing() const { return trace_; }
    // The program's console output so far does not end with a line end.
    bool consoleMidLine() const { return consoleMidLine_; }
    const SessionSettings& settings() const { return settings_; }

    // Where trace lines and OUT and SOD reports go from now on.
    void setLog(std::ostream& log) { log_ = &log; }

    // Called by the machine's port handlers.
    std::uint8_t input(std::uint8_t port);
    void output(std::uint8_t port, std::uint8_t value);
    void serialOutput(bool level);

private:
    std::optional<Ending> runFree();
    void raiseDue();
    void lowerTakenLevel();
    void bdos();
    void flushEvents();
    void print(char c);

    const ProgramImage& image_;
    SessionSettings settings_;
    std::ostream* log_;
    std::ostream& console_;
    std::ostream& err_;
    bool trace_ = false;
    std::map<std::uint8_t, std::size_t> inputRead_;  // how many of each port's list IN has read
    std::size_t nextInterrupt_ = 0;                  // settings_.interrupts is sorted by T-state
    std::uint16_t stepPc_ = 0;                       // address of the instruction being executed
    bool cpmExit_ = false;
    std::string events_;  // OUT and SOD reports of the instruction being executed, shown after it
    std::map<std::uint8_t, bool> bdosWarned_;
    bool consoleMidLine_ = false;
    bool sodLevel_ = false;  // the SOD latch is 0 after reset
};

// The registers, flags, memory and counts of a session as --set and
// --expect see them.
CheckedState checkedState(Session& session);

}  // namespace as85sim
