/*
 * Reads the simulator's command line and carries out one run. parseOptions fills an Options record
 * through the option table, reading --cpu and plain --irq only once the whole line has been
 * scanned. simulate takes any board's panel checks out first, then loads the program, builds the
 * memory and turns addresses and checks into a Plan against the loaded names. It then starts a
 * Session with an optional board and console, runs it plainly, at the keyboard or under the
 * debugger, and prints the summary and dumps. run catches the three error kinds and turns each
 * into lines on standard error and a failing status.
 */
#include "as85sim/command_line.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string_view>

#include "as85sim/addresses.h"
#include "as85sim/board_run.h"
#include "as85sim/checks.h"
#include "as85sim/debug_adapter.h"
#include "as85sim/debugger.h"
#include "as85sim/numbers.h"
#include "as85sim/program_image.h"
#include "as85sim/session.h"
#include "boards/board_file.h"
#include "boards/panel.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/terminal.h"

#ifndef AS85SIM_VERSION
// Used by --version when the build gives no version.
#define AS85SIM_VERSION "unknown"
#endif

namespace as85sim {

namespace {

// Printed as it stands for -h and --help, to standard output with status ExitOk.
constexpr const char* Usage =
    "Usage: as85sim [OPTIONS] PROGRAM\n"
    "       as85sim --dap\n"
    "       as85sim --board NAME|FILE [OPTIONS] [PROGRAM]\n"
    "Runs an 8085 or 8080 program: an as85 listing (.LST), Intel HEX, or a binary\n"
    "image, until HLT, a breakpoint or a limit, then shows the registers.\n"
    "\n"
    "Boards (the program, if any, runs from its start with the board around it;\n"
    "without one the board starts at reset):\n"
    "  --board NAME|FILE    sdk85, minimax85, lab, or a board file\n"
    "  --show-board NAME    print a built-in board's file, to start one of your own\n"
    "  --rom FILE[@ADDR]    a ROM image: Intel HEX (named .hex or .ihx, or read\n"
    "                       whole as such), else binary at ADDR (default 0)\n"
    "  --keys \"KEY ...\"     press the panel's keys in order: 0-9 A-F EXEC NEXT GO\n"
    "                       SUBST EXAM STEP VECT RESET; each held 20 ms, 60 ms apart,\n"
    "                       the first at 100 ms\n"
    "  --idle S             once the keys and typed characters are all in, end\n"
    "                       after S seconds with no output (default 1)\n"
    "  --tty                the console at a terminal: keys one by one, real time,\n"
    "                       Ctrl-] leaves; on sdk85 on SID and SOD at 110 baud\n"
    "  Checks: --expect display=\"  80 85\", --expect leds=00001111,\n"
    "  --set switches=10100000 (bit 7 first). --irq takes LINE@T with T in\n"
    "  T-states, or in time with s, ms or us (TRAP@20ms).\n"
    "\n"
    "Loading:\n"
    "  --cpu 8085|8080      the processor (default 8085)\n"
    "  --load ADDR          PROGRAM is a binary image, loaded from ADDR on\n"
    "  --cpm                CP/M mode: a .COM program runs from 0100H, BDOS\n"
    "                       functions 2 and 9 print, a jump to 0000H ends the run\n"
    "  --start ADDR         where to start (default: the listing's .END address,\n"
    "                       the Intel HEX start record, or the lowest address loaded)\n"
    "  --force              run a listing that counts errors\n"
    "\n"
    "Running:\n"
    "  --max-cycles N|none  stop a runaway after N T-states (default 100000000);\n"
    "                       none runs for as long as the program does\n"
    "  --break ADDR         stop when PC reaches ADDR (a number or a label)\n"
    "  --in PORT=BYTE[,BYTE...]\n"
    "                       what IN reads from PORT, in order; then, and from\n"
    "                       other ports, FF\n"
    "  --irq LINE@T         raise an interrupt at T-state T: TRAP, RST7.5, RST6.5,\n"
    "                       RST5.5, or RST0 to RST7 for INTR with that RST\n"
    "\n"
    "Showing:\n"
    "  --trace              one line per instruction: T-states, address, bytes,\n"
    "                       registers and flags after it, label and instruction\n"
    "  --log FILE           write the trace and the OUT and SOD lines to FILE\n"
    "  --dump ADDR-ADDR     show memory after the run\n"
    "  -q, --quiet          no summary at the end\n"
    "  --stats              end standard error with \"instructions N, T-states M\"\n"
    "                       (a board adds the panel and the time at its clock to\n"
    "                       the summary)\n"
    "\n"
    "Checking:\n"
    "  --set Q=V[,V...]     before the run: A=5, HL=2050, 2050=12,34, CY=1\n"
    "  --expect Q?V[,V...]  after the run, with ? one of = != < <= > >=:\n"
    "                       A=46, 2052=46, RESULT=46, TOTAL:W=015EH, cycles<=200\n"
    "  Q is a register (A B C D E H L F), a pair (BC DE HL SP PC AF), a flag\n"
    "  (S Z AC P CY), an address (its byte), an address with :W (its word, low\n"
    "  byte first), cycles or instructions. Numbers are hex as in the source\n"
    "  (0FFH, 10. for ten); counts are decimal.\n"
    "\n"
    "  -i, --interactive    debug: step, step over, breakpoints, registers, memory\n"
    "  --dap                serve an editor's debugger (Debug Adapter Protocol) on\n"
    "                       standard input and output; its launch request names\n"
    "                       the program, a source or a listing\n"
    "  -h, --help           show this help\n"
    "  --version            show the version\n"
    "\n"
    "Exit status: 0 the run ended and every expectation held, 1 an expectation\n"
    "failed, 2 bad command line or a file that cannot be loaded, 3 the run\n"
    "reached --max-cycles, 4 standard output could not be written.\n";

using platform::UsageError;

// Everything the command line says before the program is loaded. Addresses, checks and dumps stay
// as text here, because labels can be read only against the loaded listing.
struct Options {
    std::string program;
    sim::Model model = sim::Model::I8085;
    std::optional<std::uint16_t> load;
    bool cpm = false;
    std::optional<std::string> start;
    bool force = false;
    // --max-cycles none stores NoCycleLimit here.
    std::uint64_t maxCycles = DefaultCycleLimit;
    std::vector<std::string> breaks;
    // Bytes queued per port, in the order given across every --in for that port.
    std::map<std::uint8_t, std::vector<std::uint8_t>> inputs;
    // Filled after scanning for runs without a board; board runs fill it from boardIrqs in
    // commandLineBoardPlan.
    std::vector<sim::Interrupt> interrupts;
    bool trace = false;
    std::optional<std::string> log;
    std::vector<std::string> dumps;
    bool quiet = false;
    bool stats = false;
    std::vector<std::string> settings;
    std::vector<std::string> expectations;
    bool interactive = false;
    bool tty = false;
    // Kept above 0 and at most 1e6 by readSeconds.
    double idleSeconds = 1.0;
    std::optional<std::string> board;
    std::vector<RomImage> roms;
    std::optional<std::string> keys;
    std::vector<std::string> boardIrqs;  // read once the board's clock is known
    std::optional<std::string> showBoard;
};

// Reads a number as platform::readNumber does, bounded by max. When that fails, the UsageError
// names the option and the rule.
std::uint32_t number(std::string_view text, std::uint32_t max, const std::string& option) {
    std::optional<std::uint32_t> value = platform::readNumber(text, max);
    if (!value) throw UsageError(option + " takes " + platform::numberRule(max) + ", not '" + std::string(text) + "'");
    return *value;
}

// --in PORT=BYTE[,BYTE...]
void readInput(const std::string& text, Options& options) {
    // Example: --in 20=1,2 followed by --in 20=3 leaves 1, 2, 3 queued for the same port, since
    // operator[] finds the existing list and the new bytes are appended.
    std::size_t equals = text.find('=');
    if (equals == std::string::npos) throw UsageError("--in takes PORT=BYTE[,BYTE...], not '" + text + "'");
    auto port = static_cast<std::uint8_t>(number(text.substr(0, equals), 0xFF, "--in's port"));
    std::string refused;
    const auto values = platform::readNumberList(std::string_view(text).substr(equals + 1), 0xFF, &refused);
    if (!values) throw UsageError("--in takes " + platform::numberRule(0xFF) + ", not '" + refused + "'");
    std::vector<std::uint8_t>& bytes = options.inputs[port];
    std::transform(values->begin(), values->end(), std::back_inserter(bytes),
                   [](std::uint32_t value) { return static_cast<std::uint8_t>(value); });
}

// --irq LINE@T
sim::Interrupt readInterrupt(const std::string& text, sim::Model model) {
    // rfind takes the last '@'. With no '@' at all, the line name is read as empty and when stays
    // unset, so the text is refused below.
    std::size_t at = text.rfind('@');
    std::optional<sim::Interrupt> interrupt = interruptNamed(text.substr(0, at == std::string::npos ? 0 : at));
    std::optional<std::uint64_t> when;
    if (at != std::string::npos) when = readCount(std::string_view(text).substr(at + 1), UINT64_MAX);
    if (!interrupt || !when) {
        throw UsageError("--irq takes LINE@T-STATE, LINE one of TRAP, RST7.5, RST6.5, RST5.5, RST0 to RST7, "
                         "T-STATE a decimal count; not '" + text + "'");
    }
    // Only an INTR line (RST0 to RST7) passes for the 8080 model.
    if (model == sim::Model::I8080 && interrupt->line != sim::Line::Intr) {
        throw UsageError("--irq " + text + ": the 8080 has only INTR (RST0 to RST7)");
    }
    interrupt->at = *when;
    return *interrupt;
}

// A number with a fraction (0.5, 2, 1e-3) and nothing after it; nullopt
// for anything else, a negative number included.
std::optional<double> readDecimal(const std::string& text) {
    // stod throws on text with no number, and that text is refused. used must cover the whole
    // text, so "1.5x" is refused, and !(value >= 0) refuses NaN as well as negatives.
    std::size_t used = 0;
    double value = -1;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (used != text.size() || !(value >= 0)) return std::nullopt;
    return value;
}

// --idle S: seconds, a decimal number.
double readSeconds(const std::string& text) {
    const std::optional<double> seconds = readDecimal(text);
    // stod also reads "inf"; the upper bound of 1e6 refuses it together with merely huge values.
    if (!seconds || *seconds <= 0 || *seconds > 1e6) {
        throw UsageError("--idle takes seconds above 0 (0.5, 2), not '" + text + "'");
    }
    return *seconds;
}

// LINE@T with T in T-states or, on a board, in time: 20ms, 1.5s, 300us.
sim::Interrupt readBoardInterrupt(const std::string& text, sim::Model model, std::uint64_t clockHz) {
    const std::size_t at = text.rfind('@');
    std::string when = at == std::string::npos ? "" : text.substr(at + 1);
    double scale = 0;
    // us and ms are tried before s because both end in s: otherwise 20ms would lose only its s and
    // be read as 20m seconds. The size test leaves a bare unit such as TRAP@s unmatched.
    for (const auto& [suffix, factor] : {std::pair{"us", 1e-6}, std::pair{"ms", 1e-3}, std::pair{"s", 1.0}}) {
        const std::string unit = suffix;
        if (when.size() > unit.size() && when.compare(when.size() - unit.size(), unit.size(), unit) == 0) {
            when.resize(when.size() - unit.size());
            scale = factor;
            break;
        }
    }
    // With no unit, T is a plain T-state count, read as for a run without a board.
    if (scale == 0) return readInterrupt(text, model);
    const std::optional<double> count = readDecimal(when);
    if (!count || *count > 1e9) {
        throw UsageError("--irq takes LINE@TIME, TIME in T-states or with s, ms or us; not '" + text + "'");
    }
    // The line name is checked through readInterrupt with @0 put in place of the time, and the
    // time is then turned into T-states. TRAP@20ms at a 3.072 MHz clock gives 0.020 × 3072000 =
    // 61440.
    sim::Interrupt interrupt = readInterrupt(text.substr(0, at) + "@0", model);
    interrupt.at = static_cast<std::uint64_t>(std::llround(*count * scale * static_cast<double>(clockHz)));
    return interrupt;
}

// --max-cycles N|none
std::uint64_t readCycleLimit(const std::string& text) {
    // none maps to NoCycleLimit; a count of 0 is refused along with unreadable text.
    std::optional<std::uint64_t> count = text == "none" ? std::optional(NoCycleLimit) : readCount(text, UINT64_MAX);
    if (!count || *count == 0) throw UsageError("--max-cycles takes a decimal count above 0, or none, not '" + text + "'");
    return *count;
}

// The option table; --cpu and --irq are read after it, since an interrupt
// line depends on the processor given anywhere on the line.
std::vector<platform::Option> optionTable(Options& o, std::optional<std::string>& cpu, std::vector<std::string>& irqs) {
    using Value = const std::string&;
    // flag and add return handlers that hold references into o, cpu and irqs, so the table must be
    // used while those are alive, as parseOptions does.
    auto flag = [](bool& option) { return [&option](Value) { option = true; }; };
    auto add = [](std::vector<std::string>& list) { return [&list](Value v) { list.push_back(v); }; };
    // Each entry's second field says whether the option takes a value. A repeated --keys joins its
    // text onto the earlier text with a space. --rom is read at once by romNamed, so a bad @ADDR
    // fails during the scan.
    return {
        {{"--cpu"}, true, [&cpu](Value v) { cpu = v; }},
        {{"--load"}, true, [&o](Value v) { o.load = static_cast<std::uint16_t>(number(v, 0xFFFF, "--load")); }},
        {{"--cpm"}, false, flag(o.cpm)},
        {{"--start"}, true, [&o](Value v) { o.start = v; }},
        {{"--force"}, false, flag(o.force)},
        {{"--max-cycles"}, true, [&o](Value v) { o.maxCycles = readCycleLimit(v); }},
        {{"--break"}, true, add(o.breaks)},
        {{"--in"}, true, [&o](Value v) { readInput(v, o); }},
        {{"--irq"}, true, add(irqs)},
        {{"--trace"}, false, flag(o.trace)},
        {{"--log"}, true, [&o](Value v) { o.log = v; }},
        {{"--dump"}, true, add(o.dumps)},
        {{"-q", "--quiet"}, false, flag(o.quiet)},
        {{"--stats"}, false, flag(o.stats)},
        {{"--set"}, true, add(o.settings)},
        {{"--expect"}, true, add(o.expectations)},
        {{"-i", "--interactive"}, false, flag(o.interactive)},
        {{"--board"}, true, [&o](Value v) { o.board = v; }},
        {{"--rom"}, true, [&o](Value v) { o.roms.push_back(romNamed(v)); }},
        {{"--keys"}, true, [&o](Value v) { o.keys = o.keys ? *o.keys + " " + v : v; }},
        {{"--idle"}, true, [&o](Value v) { o.idleSeconds = readSeconds(v); }},
        {{"--tty"}, false, flag(o.tty)},
        {{"--show-board"}, true, [&o](Value v) { o.showBoard = v; }},
    };
}

// --cpu is checked after the scan, so its place on the line does not matter. --show-board returns
// before anything else is required, including a program.
Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    std::optional<std::string> cpu;
    std::vector<std::string> irqs;
    std::vector<std::string> operands = platform::scanCommandLine(args, optionTable(options, cpu, irqs));
    if (cpu && *cpu != "8085" && *cpu != "8080") throw UsageError("--cpu takes 8085 or 8080, not '" + *cpu + "'");
    if (cpu == "8080") options.model = sim::Model::I8080;
    if (options.showBoard) return options;
    // With a board the processor comes from the board, and the --irq text is kept for later
    // because a time like 20ms needs the board's clock. The program is optional here.
    if (options.board) {
        if (cpu) throw UsageError("--cpu: the board names its processor");
        if (options.cpm) throw UsageError("--cpm and --board do not go together");
        options.boardIrqs = irqs;
        if (operands.size() > 1) throw UsageError("one program at a time");
        if (!operands.empty()) options.program = operands.front();
        return options;
    }
    // Without a board, --rom, --keys and --tty are refused, and exactly one program is needed.
    if (!options.roms.empty() || options.keys || options.tty) throw UsageError("--rom, --keys and --tty need --board");
    for (const std::string& irq : irqs) options.interrupts.push_back(readInterrupt(irq, options.model));
    if (operands.size() != 1) throw UsageError(operands.empty() ? "no program given" : "one program at a time");
    options.program = operands.front();
    return options;
}

using FileError = platform::FileException;

// The log is a stream for the session, its text handed to a file writer of
// the platform, which removes the file when writing it fails.
class WriterBuffer : public std::streambuf {
public:
    explicit WriterBuffer(platform::FileWriter& writer) : writer_(writer) {}

protected:
    // A true result from the writer's write is taken as a failure: overflow then answers eof and
    // xsputn reports nothing written, so the ostream sets badbit. An eof passed in carries no
    // character to write and is answered as success.
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        const char character = traits_type::to_char_type(c);
        return writer_.write(std::string_view(&character, 1)) ? traits_type::eof() : c;
    }
    std::streamsize xsputn(const char* text, std::streamsize count) override {
        return writer_.write(std::string_view(text, static_cast<std::size_t>(count))) ? 0 : count;
    }

private:
    platform::FileWriter& writer_;
};

// Case-insensitive test for a .COM ending; names shorter than four characters never match.
bool endsWithCom(const std::string& name) {
    if (name.size() < 4) return false;
    std::string extension = name.substr(name.size() - 4);
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension == ".COM";
}

// The kind of file is told by --load and --cpm with a .COM name, else by
// its first character: ':' starts Intel HEX, anything else must be a listing.
ProgramImage load(const Options& options) {
    // The order matters. --load wins over everything, --cpm applies only to a .COM name, and then
    // a leading ':' marks Intel HEX. An empty file or any other text goes to the listing reader,
    // which accepts a listing that counts errors only with --force.
    const std::string content = platform::readWholeOrFail(options.program);
    if (options.load) return loadBinary(content, options.program, *options.load);
    if (options.cpm && endsWithCom(options.program)) return loadBinary(content, options.program, sim::CpmProgramStart);
    if (!content.empty() && content[0] == ':') return loadIntelHex(content, options.program);
    return loadListing(content, options.program, options.force);
}

// $ is the start address.
std::uint16_t address(const std::string& text, const ProgramImage& image, std::uint16_t start,
                      const std::string& option) {
    // The start is passed in so that $ in the text means it, alone or in a sum with + and -.
    std::optional<std::uint16_t> value = readAddress(text, image.symbols, start);
    if (!value) {
        throw UsageError(option + " takes an address: a hexadecimal number starting with a digit (0FF00H), a "
                                  "label of the listing, $ for the start, or a sum of them with + and -, not '" +
                         text + "'");
    }
    return *value;
}

std::string endingText(sim::Ending ending, const Session& session) {
    const sim::Cpu& cpu = session.machine.cpu;
    switch (ending) {
        case sim::Ending::Halted:
            // The two messages tell a HLT with interrupts enabled apart from one with them off,
            // read from cpu.ie as the run left it.
            return cpu.ie ? "Halted: HLT, and no interrupt is still to come." : "Halted: HLT with interrupts disabled.";
        case sim::Ending::CpmExit: return "Ended: the program returned to CP/M (jump to 0000H).";
        case sim::Ending::Breakpoint: {
            const std::string& label = session.labelAt(cpu.pc);
            return "Stopped at breakpoint " + hex4(cpu.pc) + (label.empty() ? "" : " (" + label + ")") + ".";
        }
        case sim::Ending::Budget:
            // Reports the limit from the session's settings, which simulate filled from
            // options.maxCycles.
            return "Stopped: " + std::to_string(session.settings().maxCycles) + " T-states reached (--max-cycles).";
        // simulate prints its own line for Idle; these kinds fall through to "Stopped."
        case sim::Ending::Idle:
        case sim::Ending::Returned:
        case sim::Ending::Stepped: break;
    }
    return "Stopped.";
}

// What the command line asks of a run, read against the loaded program:
// where it starts, the memory to show at the end, and the checks.
struct Plan {
    std::uint16_t start = 0;
    // Inclusive first and last addresses of each --dump; first is never above last.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> dumps;
    std::vector<Check> settings;
    std::vector<Check> expectations;
};

Plan planFor(const Options& options, const ProgramImage& image) {
    // A start that could not be read from the file is an error only when neither --start nor --cpm
    // supplies one.
    if (!options.start && !options.cpm && !image.startUnreadable.empty()) {
        throw LoadError(image.startUnreadable + " (give the start with --start)");
    }
    Plan plan;
    // The fallback order is CP/M's 0100H, then the file's own start, then the lowest address
    // loaded, then 0. A binary loaded at 2000H with no start record therefore starts at 2000H.
    const std::uint16_t fileStart = options.cpm ? sim::CpmProgramStart : image.start.value_or(image.lowest.value_or(0));
    // --start may use $ for fileStart; dumps and breakpoints then use the resolved start as their
    // $.
    plan.start = options.start ? address(*options.start, image, fileStart, "--start") : fileStart;
    for (const std::string& text : options.dumps) {
        std::optional<std::pair<std::uint16_t, std::uint16_t>> range = readRange(text, image.symbols, plan.start);
        if (!range) {
            throw UsageError("--dump takes ADDR-ADDR, not '" + text + "'");
        }
        if (range->second < range->first) throw UsageError("--dump " + text + ": the range ends below its start");
        plan.dumps.push_back(*range);
    }
    // A malformed check is turned from a CheckError into a UsageError, so it is reported with the
    // help hint like any bad option.
    try {
        std::transform(options.settings.begin(), options.settings.end(), std::back_inserter(plan.settings),
                       [&image](const std::string& text) { return parseSetting(text, image.symbols); });
        std::transform(options.expectations.begin(), options.expectations.end(), std::back_inserter(plan.expectations),
                       [&image](const std::string& text) { return parseExpectation(text, image.symbols); });
    } catch (const CheckError& error) {
        throw UsageError(error.what());
    }
    return plan;
}

// The exit status of a run that ended: a runaway first, then the first
// failed expectation; each reason gets its line on err.
int statusOf(const Options& options, std::optional<sim::Ending> ending, const std::vector<Check>& expectations,
             const CheckedState& state, std::ostream& err) {
    // A runaway and every failed expectation are all reported, but the status keeps the first
    // reason: ExitCycleLimit wins over ExitExpectation, and later failures never change a status
    // already set.
    int status = ExitOk;
    if (ending == sim::Ending::Budget) {
        err << "as85sim: " << options.program << ": no end after " << options.maxCycles
            << " T-states: the program may loop forever (--max-cycles N sets the limit)\n";
        status = ExitCycleLimit;
    }
    for (const Check& expectation : expectations) {
        std::string failure = failedExpectation(expectation, state);
        if (failure.empty()) continue;
        err << "as85sim: " << options.program << ": " << failure << '\n';
        if (status == ExitOk) status = ExitExpectation;
    }
    return status;
}

// This must run before planFor, because boardPlanFor takes the panel checks (display=, leds=,
// switches=) out of the options' lists and leaves planFor only checks it can parse. The board's
// model is set before its --irq text is read, since both the lines allowed and the clock used for
// times come from the board.
std::optional<BoardPlan> commandLineBoardPlan(Options& options) {
    if (!options.board) return std::nullopt;
    BoardPlan plan = boardPlanFor(*options.board, options.expectations, options.settings, options.keys);
    options.model = plan.spec.model;
    for (const std::string& irq : options.boardIrqs) {
        options.interrupts.push_back(readBoardInterrupt(irq, options.model, plan.spec.clockHz));
    }
    return plan;
}

// options is taken by value because commandLineBoardPlan edits its lists and model.
int simulate(Options options, std::istream& in, std::ostream& out, std::ostream& err) {
    const std::optional<BoardPlan> boardPlan = commandLineBoardPlan(options);
    std::optional<ProgramImage> program;
    if (!options.program.empty()) program = load(options);
    // Without a board, parseOptions has already required a program, so program is set. With a
    // board, the board's ROMs and any program are laid into one memory.
    const ProgramImage image =
        boardPlan ? boardMemory(boardPlan->spec, *options.board, options.roms, program) : *program;
    const Plan plan = planFor(options, image);

    // The writer, buffer and stream exist on every run, but the file is created only with --log.
    // Without --log, log is out.
    platform::FileWriter logWriter;
    WriterBuffer logBuffer(logWriter);
    std::ostream logFile(&logBuffer);
    if (options.log) {
        if (platform::FileError error = logWriter.create(*options.log)) throw FileError(error.describe());
    }
    std::ostream& log = options.log ? logFile : out;

    SessionSettings sessionSettings;
    sessionSettings.model = options.model;
    sessionSettings.cpm = options.cpm;
    sessionSettings.start = plan.start;
    sessionSettings.inputs = options.inputs;
    sessionSettings.interrupts = options.interrupts;
    sessionSettings.maxCycles = options.maxCycles;
    sessionSettings.trace = options.trace;
    sessionSettings.presets = plan.settings;
    auto session = std::make_unique<Session>(image, sessionSettings, log, out, err);
    // Breakpoints resolve $ against the run's start, as --dump does.
    for (const std::string& text : options.breaks) session->breakpoints.set(address(text, image, plan.start, "--break"));
    CheckedState state = checkedState(*session);

    // The console reads the standard input, unless the debugger does or
    // the keyboard is read key by key.
    const bool atTheKeyboard = options.tty && !options.interactive && &in == &std::cin && platform::standardInputIsTerminal();
    std::istringstream noInput;
    // When the debugger or the raw keyboard reads the input, the console gets an empty stream
    // instead of in, so the input has one reader.
    HostConsole console(options.interactive || atTheKeyboard ? noInput : in, out);
    std::unique_ptr<boards::Board> board;
    // Only a warning is printed here, and the run goes on.
    if (boardPlan && options.roms.empty() && boards::builtinBoardRomMissing(*options.board)) {
        err << "as85sim: this build of as85sim holds no monitor for " << *options.board
            << " (built without a native as85 to assemble it): give one with --rom\n";
    }
    // The board as at a fresh start; the debugger's restart makes it again.
    const auto makeBoard = [&] {
        // The previous board is dropped before the new one is built on the same simulator. Each
        // new board gets the console, the panel setup and, away from the keyboard, the idle end
        // again.
        board.reset();
        try {
            board = std::make_unique<boards::Board>(boardPlan->spec, session->simulator, options.tty);
        } catch (const boards::BoardError& error) {
            throw LoadError(*options.board + ": " + error.what());
        }
        board->setConsole(&console);
        setUpPanel(*board, *boardPlan);
        // At the keyboard the user ends the run with Ctrl-], so no idle end is set. Otherwise the
        // run ends after idleSeconds of quiet, converted to T-states at the board's clock.
        if (!atTheKeyboard) board->endWhenIdle(board->tStates(options.idleSeconds));
    };
    if (boardPlan) {
        makeBoard();
        // The session keeps makeBoard for the debugger's restart and a hook that presses RESET.
        // Both capture board and other locals of simulate by reference.
        session->restartBoard = makeBoard;
        session->resetBoard = [&board] { board->pressReset(); };
    }

    std::optional<sim::Ending> ending;
    bool left = false;
    if (options.interactive) {
        debug(*session, in, out);
    } else if (atTheKeyboard && board) {
        err << "as85sim: board " << board->spec().name << " at the keyboard; Ctrl-] leaves\n";
        ending = runAtTheKeyboard(session->simulator, *board, options.maxCycles);
        // A nullopt from runAtTheKeyboard is read as leaving, which becomes the "Left" line below.
        left = !ending;
    } else {
        ending = session->run();
    }
    // A newline comes first if the output stopped mid-line, so the summary starts on its own line.
    if (session->consoleMidLine() || console.midLine()) out << '\n';
    if (!options.quiet) {
        if (left) {
            out << "Left: Ctrl-] typed.\n";
        } else if (ending == sim::Ending::Idle) {
            char seconds[32];
            (void)std::snprintf(seconds, sizeof seconds, "%g", options.idleSeconds);
            out << "Ended: the scripted input is all in and the board was quiet for " << seconds << " s.\n";
        } else if (ending) {
            out << endingText(*ending, *session) << '\n';
        }
        out << "PC=" << hex4(session->machine.cpu.pc) << ' ' << session->registers() << '\n'
            << session->machine.instructions << " instructions, " << session->machine.tStates << " T-states";
        if (board) out << ", " << clockText(session->machine.tStates, board->spec().clockHz);
        out << '\n';
        if (board && board->hasDisplay()) out << "display: " << board->display() << '\n';
        if (board && board->hasLeds()) out << "leds: " << board->leds() << '\n';
    }
    // Dumps are printed even with --quiet.
    for (auto [first, last] : plan.dumps) out << hexDump(session->machine, first, last);
    // The log is closed before the status is worked out, so a failed write ends the run as a
    // FileError.
    if (options.log) {
        if (platform::FileError error = logWriter.close()) throw FileError(error.describe());
    }

    // Panel expectations are checked after the others, against the board as the run left it, under
    // the same first-reason rule. Their messages name the program or, without one, the board.
    int status = statusOf(options, ending, plan.expectations, state, err);
    if (boardPlan) {
        for (const PanelCheck& expectation : boardPlan->expectations) {
            const std::string failure = failedPanelCheck(expectation, *board);
            if (failure.empty()) continue;
            err << "as85sim: " << (options.program.empty() ? *options.board : options.program) << ": " << failure << '\n';
            if (status == ExitOk) status = ExitExpectation;
        }
    }
    // Written to err last, after any failure lines.
    if (options.stats) {
        err << "instructions " << session->machine.instructions << ", T-states " << session->machine.tStates << '\n';
    }
    return status;
}

}  // namespace

// Help and version are answered before anything else is checked, each with ExitOk.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    switch (platform::helpOrVersion(args)) {
        case platform::Request::Help: out << Usage; return ExitOk;
        case platform::Request::Version: out << "as85sim " << AS85SIM_VERSION << '\n'; return ExitOk;
        case platform::Request::None: break;
    }
    try {
        // --dap must be the only argument; the editor's launch request supplies what the options
        // would.
        if (std::find(args.begin(), args.end(), "--dap") != args.end()) {
            if (args.size() != 1) throw UsageError("--dap takes no operands or other options: the launch request gives them");
            return serveDebugAdapter(in, out);
        }
        Options options = parseOptions(args);
        if (options.showBoard) {
            // An empty text means the name is not a built-in board.
            const std::string_view text = boards::builtinBoardText(*options.showBoard);
            if (text.empty()) throw UsageError("--show-board takes sdk85, minimax85 or lab, not '" + *options.showBoard + "'");
            out << text;
            return ExitOk;
        }
        return simulate(std::move(options), in, out, err);
    } catch (const UsageError& error) {
        err << "as85sim: " << error.what() << "\nTry 'as85sim --help'.\n";
    } catch (const LoadError& error) {
        // A LoadError's text may run over several lines, and each line gets its own prefix.
        std::istringstream lines(error.what());
        for (std::string line; std::getline(lines, line);) err << "as85sim: " << line << '\n';
    } catch (const FileError& error) {
        err << "as85sim: " << error.what() << '\n';
    }
    // Each of the three caught error kinds ends here with ExitFailure; other exceptions pass on to
    // the caller.
    return ExitFailure;
}

}  // namespace as85sim
