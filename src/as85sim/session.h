// The command line's view of the simulator's session: it feeds input ports
// from lists, reports output ports and SOD with their T-state, prints
// BDOS output, writes a trace line per instruction, and names addresses
// with the listing's labels. Running itself is sim::Session's.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "as85sim/checks.h"
#include "as85sim/log_writer.h"
#include "as85sim/program_image.h"
#include "sim/port_inputs.h"
#include "sim/session.h"

namespace as85sim {

// "TRAP", "RST7.5", "RST6.5", "RST5.5", or "RSTn" for INTR with RST n, in
// either case, blanks ignored; nullopt for anything else.
std::optional<sim::Interrupt> interruptNamed(const std::string& name);
std::string nameOf(const sim::Interrupt& interrupt);

// No limit on the T-states of a run.
inline constexpr std::uint64_t NoCycleLimit = UINT64_MAX;
// A runaway is stopped after this many: 33 seconds of an 8085 at 3 MHz.
inline constexpr std::uint64_t DefaultCycleLimit = 100'000'000;

struct SessionSettings {
    sim::Model model = sim::Model::I8085;
    bool cpm = false;  // BDOS stubs at 0000H and 0005H, served by the host
    std::uint16_t start = 0;
    std::map<std::uint8_t, std::vector<std::uint8_t>> inputs;  // what IN reads from each port, in order
    std::vector<sim::Interrupt> interrupts;
    std::uint64_t maxCycles = NoCycleLimit;  // a run ends when the T-state count reaches this
    bool trace = false;
    std::vector<Check> presets;  // --set, applied at the start and again at a restart
};

// Memory from first to last, 16 bytes a line: address, bytes, and the
// bytes as characters ('.' for those that do not print).
std::string hexDump(const sim::Machine& machine, std::uint16_t first, std::uint16_t last);

class Session : private sim::Listener, private sim::Tracer {
public:
    // trace lines and the reports of OUT and SOD go to log; BDOS output to
    // console; warnings to err.
    Session(const ProgramImage& image, const SessionSettings& settings, std::ostream& log, std::ostream& console,
            std::ostream& err);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    sim::Session simulator;
    sim::Machine& machine = simulator.machine;
    sim::Breakpoints& breakpoints = simulator.breakpoints;

    // Runs until an ending; Budget means the cycle limit was reached. Each
    // of these has written all its lines to the log when it returns.
    sim::Ending run() { return logged(simulator.run(budget())); }
    sim::Ending step(std::uint64_t count) { return logged(simulator.step(count)); }
    sim::Ending stepOver() { return logged(simulator.stepOver(budget())); }
    sim::Ending runToReturn() { return logged(simulator.runToReturn(budget())); }
    // A front end that drives simulator itself (the debug adapter, in
    // slices) writes the lines held so far to the log.
    void flushLog() { log_.flush(); }
    // Back to the first state: memory reloaded, the input lists read from
    // their start, the scheduled interrupts to come again; on a board, the
    // board as at a fresh start (restartBoard).
    void restart();
    // The same, for a program loaded anew (its file read again, perhaps
    // edited) with settings that may have changed (another processor, new
    // presets): image must outlive the session, as the first one.
    void restart(const ProgramImage& image, const SessionSettings& settings);
    // What a board around the processor (--board) does at a restart: a new
    // board, its chips, panel, scripted keys and time from the start as in
    // a fresh run; and at the debugger's reset: the board's RESET key, the
    // chips reset with the processor and time going on. Empty without one.
    std::function<void()> restartBoard;
    std::function<void()> resetBoard;

    const ProgramImage& image() const { return *image_; }
    // Label of an address, or empty.
    const std::string& labelAt(std::uint16_t address) const;
    // The instruction at an address as the trace shows it: label, bytes and
    // text; an operand that is an address with a label names the label.
    std::string instructionText(std::uint16_t address) const;
    std::string bytesText(std::uint16_t address) const;

    // "A=.. BC=.... DE=.... HL=.... SP=.... FLAGS", as the trace and the
    // summary show them.
    std::string registers() const;


    void setTrace(bool on) {
        tracing_ = on;
        simulator.setTracer(on ? this : nullptr);
    }
    bool tracing() const { return tracing_; }
    // The program's console output so far does not end with a line end.
    bool consoleMidLine() const { return consoleMidLine_; }
    const SessionSettings& settings() const { return settings_; }

    // Where trace lines and OUT and SOD reports go from now on.
    void setLog(std::ostream& log) { log_.setStream(log); }

private:
    // One OUT or SOD report: an OUT's port and value, or SOD's level in value.
    struct Report {
        std::uint64_t tStates;
        bool sod;
        std::uint8_t port;
        std::uint8_t value;
    };

    std::uint8_t input(std::uint8_t port) override;
    void output(std::uint8_t port, std::uint8_t value) override;
    void serialOutput(bool level) override;
    void console(char c) override;
    void bdosNotServed(std::uint8_t function) override;
    void instruction(std::uint16_t address, const std::array<std::uint8_t, 3>& bytes, sim::Event event) override;
    void report(const Report& report);
    void write(const Report& report);
    sim::Ending logged(sim::Ending ending) {
        log_.flush();
        return ending;
    }
    void applyPresets();
    void startOver();
    std::uint64_t budget() const;

    const ProgramImage* image_;
    SessionSettings settings_;
    sim::PortInputs inputs_;
    LogWriter log_;
    std::ostream& console_;
    std::ostream& err_;
    bool tracing_ = false;
    std::vector<Report> reports_;  // while tracing: those of the instruction, shown after its line
    bool consoleMidLine_ = false;
};

// The registers, flags, memory and counts of a session as --set and
// --expect see them.
CheckedState checkedState(Session& session);

}  // namespace as85sim
