/*
 * Runs a loaded program for the front ends and writes down what it does. Session holds the
 * simulator, sets itself as its listener, and turns instructions, port writes, SOD levels, console
 * characters and unserved BDOS calls into output, with log lines built in a LogWriter. While
 * tracing, port and SOD reports wait until their instruction's trace line is written, so that each
 * report appears under its instruction. A restart reloads the image, rewinds the port inputs and
 * applies the presets again through checkedState, whose read and write reach registers, pairs,
 * flags, memory and the counters. Helpers also dump memory as hex and convert interrupt names both
 * ways.
 */
#include "as85sim/session.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cctype>
#include <string_view>

#include "as85sim/numbers.h"
#include "sim/disassembler.h"
#include "sim/opcodes.h"

namespace as85sim {

namespace {


// The vectors the 8085 jumps to when it takes an interrupt.
constexpr std::uint16_t TrapVector = 0x0024;
// None of the four vectors is a multiple of 8, so takenName can tell them from the RST n vectors
// at n * 8.
constexpr std::uint16_t Rst75Vector = 0x003C;
constexpr std::uint16_t Rst65Vector = 0x0034;
constexpr std::uint16_t Rst55Vector = 0x002C;

// What the interrupt just taken was, from the vector PC now holds.
std::string takenName(std::uint16_t pc) {
    // Any other PC is taken as an INTR answered with RST n, whose vector is n * 8: PC 0038H gives
    // "INTR, RST 7".
    switch (pc) {
        case TrapVector: return "TRAP";
        case Rst75Vector: return "RST 7.5";
        case Rst65Vector: return "RST 6.5";
        case Rst55Vector: return "RST 5.5";
        default: return "INTR, RST " + std::to_string(pc / 8);
    }
}

// Any letter other than A, B, C, D, E, H and L gives F, so a register is always returned.
std::uint8_t& registerNamed(sim::Cpu& cpu, char name) {
    switch (name) {
        case 'A': return cpu.a;
        case 'B': return cpu.b;
        case 'C': return cpu.c;
        case 'D': return cpu.d;
        case 'E': return cpu.e;
        case 'H': return cpu.h;
        case 'L': return cpu.l;
        default: return cpu.f;
    }
}

// "A=.. BC=.... DE=.... HL=.... SP=.... FLAGS" without a string of its own:
// the trace shows it after every instruction.
struct RegisterText {
    // The text before the flag letters takes 37 characters, as in "A=3E BC=0000 DE=0000 HL=0000
    // SP=FFFF ", and the flag letters fill what remains of the 48; the end is marked by length,
    // not by a terminator.
    char text[48];
    std::size_t length = 0;

    explicit RegisterText(const sim::Cpu& cpu) : text{} {
        put("A=");
        hex(cpu.a);
        put(" BC=");
        hex(cpu.b);
        hex(cpu.c);
        put(" DE=");
        hex(cpu.d);
        hex(cpu.e);
        put(" HL=");
        hex(cpu.h);
        hex(cpu.l);
        put(" SP=");
        hex(static_cast<std::uint8_t>(cpu.sp >> 8));
        hex(static_cast<std::uint8_t>(cpu.sp & 0xFF));
        put(" ");
        put(sim::flagLetters(cpu).text);
    }
    void put(const char* from) {
        while (*from != '\0') text[length++] = *from++;
    }
    void hex(std::uint8_t value) {
        text[length++] = HexDigits[value >> 4];
        text[length++] = HexDigits[value & 0xF];
    }
    std::string_view view() const { return {text, length}; }
};

// Three bytes are read whatever the instruction's length; the casts make address + 1 and + 2 wrap
// from FFFFH to 0000H.
std::array<std::uint8_t, 3> bytesAt(const sim::Machine& machine, std::uint16_t address) {
    return {machine.peek(address), machine.peek(static_cast<std::uint16_t>(address + 1)),
            machine.peek(static_cast<std::uint16_t>(address + 2))};
}

std::string bytesOf(sim::Model model, const std::array<std::uint8_t, 3>& bytes) {
    std::string text;
    // Only as many bytes as instructionLength gives for the first byte are shown, so the spare
    // bytes read by bytesAt are left out.
    for (std::uint8_t i = 0; i < sim::instructionLength(model, bytes[0]); ++i) {
        if (i > 0) text += ' ';
        text += hex2(bytes[i]);
    }
    return text;
}

}  // namespace

std::string hexDump(const sim::Machine& machine, std::uint16_t first, std::uint16_t last) {
    std::string text;
    // line is 32-bit so that adding 16 to FFF0H gives 10000H and ends the loop instead of wrapping
    // to 0000H; lines step by 16 from first, so a dump from 0105H has lines at 0105H, 0115H and so
    // on.
    for (std::uint32_t line = first; line <= last; line += 16) {
        std::string bytes;
        std::string characters;
        for (std::uint32_t at = line; at < line + 16 && at <= last; ++at) {
            std::uint8_t value = machine.peek(static_cast<std::uint16_t>(at));
            // An extra blank before the ninth byte splits the sixteen bytes into two groups of
            // eight.
            bytes += at - line == 8 ? "  " : " ";
            bytes += hex2(value);
            // Printable ASCII, 20H to 7EH, shows as itself and any other byte as a dot.
            characters += value >= 0x20 && value < 0x7F ? static_cast<char>(value) : '.';
        }
        // A short last line is padded to a full line's width, sixteen bytes of three characters
        // plus the extra blank, so its characters line up under the lines above.
        bytes.resize(16 * 3 + 1, ' ');
        text.append(hex4(static_cast<std::uint16_t>(line))).append(" ").append(bytes).append("  ");
        text.append(characters).append("\n");
    }
    return text;
}

std::optional<sim::Interrupt> interruptNamed(const std::string& name) {
    std::string key;
    for (char c : name) {
        // Blanks are dropped and letters upper-cased, so "rst 7.5" and "RST7.5" name the same
        // line.
        if (c != ' ') key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (key == "TRAP") return sim::Interrupt{sim::Line::Trap, 0, 0};
    if (key == "RST7.5") return sim::Interrupt{sim::Line::Rst75, 0, 0};
    if (key == "RST6.5") return sim::Interrupt{sim::Line::Rst65, 0, 0};
    if (key == "RST5.5") return sim::Interrupt{sim::Line::Rst55, 0, 0};
    // Any other RST followed by one digit from 0 to 7 is INTR with that number: "rst 3" gives Intr
    // with rst 3, while "RST5.5" has already been matched above.
    if (key.size() == 4 && key.rfind("RST", 0) == 0 && key[3] >= '0' && key[3] <= '7') {
        return sim::Interrupt{sim::Line::Intr, static_cast<std::uint8_t>(key[3] - '0'), 0};
    }
    return std::nullopt;
}

std::string nameOf(const sim::Interrupt& interrupt) {
    switch (interrupt.line) {
        case sim::Line::Trap: return "TRAP";
        case sim::Line::Rst75: return "RST7.5";
        case sim::Line::Rst65: return "RST6.5";
        case sim::Line::Rst55: return "RST5.5";
        case sim::Line::Intr: break;
    }
    // Only Intr arrives here, and its name is RST and the number, the form interruptNamed reads
    // back.
    return "RST" + std::to_string(interrupt.rst);
}

namespace {

// The pairs and flags a check names, as the processor's manual names them;
// AF is A over F, as PUSH PSW stores them.
// cppcheck sees no use of the members: they are read through named() and
// the switches below, which it does not follow into the template.
struct PairAccess {
    const char* name;  // cppcheck-suppress unusedStructMember
    std::uint16_t (*get)(const sim::Cpu&);  // cppcheck-suppress unusedStructMember
    void (*set)(sim::Cpu&, std::uint16_t);  // cppcheck-suppress unusedStructMember
};

// AF's setter writes A and F directly, and writeQuantity afterwards passes F through fixedFlags
// like every other write.
constexpr std::array<PairAccess, 6> Pairs = {{
    {"BC", [](const sim::Cpu& c) { return c.bc(); }, [](sim::Cpu& c, std::uint16_t w) { c.setBc(w); }},
    {"DE", [](const sim::Cpu& c) { return c.de(); }, [](sim::Cpu& c, std::uint16_t w) { c.setDe(w); }},
    {"HL", [](const sim::Cpu& c) { return c.hl(); }, [](sim::Cpu& c, std::uint16_t w) { c.setHl(w); }},
    {"SP", [](const sim::Cpu& c) { return c.sp; }, [](sim::Cpu& c, std::uint16_t w) { c.sp = w; }},
    {"PC", [](const sim::Cpu& c) { return c.pc; }, [](sim::Cpu& c, std::uint16_t w) { c.pc = w; }},
    {"AF", [](const sim::Cpu& c) { return c.psw(); },
     [](sim::Cpu& c, std::uint16_t w) {
         c.a = static_cast<std::uint8_t>(w >> 8);
         c.f = static_cast<std::uint8_t>(w);
     }},
}};

struct FlagBit {
    const char* name;  // cppcheck-suppress unusedStructMember
    std::uint8_t bit;
};

constexpr std::array<FlagBit, 5> Flags = {{
    {"S", sim::FlagS}, {"Z", sim::FlagZ}, {"AC", sim::FlagAC}, {"P", sim::FlagP}, {"CY", sim::FlagCY},
}};

// The checks' parser names only these, so a name is always found.
template <typename Table>
const typename Table::value_type& named(const Table& table, const std::string& name) {
    // A name not in the table gives its last entry, AF among pairs and CY among flags, so the
    // reference returned always points into the table.
    const auto* entry = std::find_if(table.begin(), table.end(), [&name](const auto& e) { return name == e.name; });
    return entry != table.end() ? *entry : table.back();
}

// Returned as 64 bits so that one type carries a byte, a word, a flag as 0 or 1, and the T-state
// and instruction counters.
std::uint64_t readQuantity(sim::Machine& machine, const Target& target, std::uint16_t offset) {
    sim::Cpu& cpu = machine.cpu;
    switch (target.kind) {
        case Quantity::Register: return registerNamed(cpu, target.name[0]);
        case Quantity::Pair: return named(Pairs, target.name).get(cpu);
        case Quantity::Flag: return (cpu.f & named(Flags, target.name).bit) != 0 ? 1 : 0;
        // The address plus offset is cut to 16 bits, so reading past FFFFH goes on from 0000H.
        case Quantity::Memory: return machine.peek(static_cast<std::uint16_t>(target.address + offset));
        case Quantity::Cycles: return machine.tStates;
        case Quantity::Instructions: return machine.instructions;
    }
    return 0;
}

void writeQuantity(sim::Machine& machine, const Target& target, std::uint16_t offset, std::uint64_t value) {
    sim::Cpu& cpu = machine.cpu;
    // Registers and memory take the low 8 bits: a value of 1FFH stores FFH.
    auto byte = static_cast<std::uint8_t>(value);
    switch (target.kind) {
        case Quantity::Register: registerNamed(cpu, target.name[0]) = byte; break;
        case Quantity::Pair: named(Pairs, target.name).set(cpu, static_cast<std::uint16_t>(value)); break;
        case Quantity::Flag: {
            std::uint8_t bit = named(Flags, target.name).bit;
            // Any non-zero value sets the flag's bit and zero clears it; the other bits of F keep
            // their values.
            cpu.f = static_cast<std::uint8_t>(value != 0 ? cpu.f | bit : cpu.f & ~bit);
            break;
        }
        case Quantity::Memory: machine.poke(static_cast<std::uint16_t>(target.address + offset), byte); break;
        case Quantity::Cycles:
        // The counters cannot be written; a setting that names them changes nothing.
        case Quantity::Instructions: break;
    }
    // The 8080's F has bits that always read the same, whatever is set.
    cpu.f = sim::fixedFlags(cpu.model, cpu.f);
}

}  // namespace

// The lambdas capture the machine by reference, so the CheckedState is usable only while the
// session lives.
CheckedState checkedState(Session& session) {
    sim::Machine& machine = session.machine;
    CheckedState state;
    state.read = [&machine](const Target& target, std::uint16_t offset) { return readQuantity(machine, target, offset); };
    state.write = [&machine](const Target& target, std::uint16_t offset, std::uint64_t value) {
        writeQuantity(machine, target, offset, value);
    };
    return state;
}

// The image is held by pointer, so the caller's ProgramImage must outlive the session or the next
// restart that replaces it.
Session::Session(const ProgramImage& image, const SessionSettings& settings, std::ostream& log,
                 std::ostream& console, std::ostream& err)
    : simulator(settings.model),
      image_(&image),
      settings_(settings),
      inputs_(settings.inputs),
      log_(log),
      console_(console),
      err_(err) {
    simulator.load(image.memory, settings.start, settings.cpm);
    simulator.schedule(settings.interrupts);
    simulator.setListener(this);
    setTrace(settings.trace);
    // The presets come after the load, so their register and memory values sit on top of the
    // loaded image.
    applyPresets();
}

// Restarts the processor with the same image and settings, then resets the board, the inputs and
// the presets through startOver.
void Session::restart() {
    simulator.restart();
    startOver();
}

void Session::restart(const ProgramImage& image, const SessionSettings& settings) {
    image_ = &image;
    settings_ = settings;
    // A fresh PortInputs built from the new settings replaces the old lists; a rewind alone would
    // replay the old ones.
    inputs_ = sim::PortInputs(settings.inputs);
    simulator.schedule(settings.interrupts);
    simulator.load(image.memory, settings.start, settings.cpm);
    // The processor restarts with the new model only when the model has changed.
    if (machine.cpu.model != settings.model) simulator.restart(settings.model);
    setTrace(settings.trace);
    startOver();
}

// What follows the processor's restart: the board, the input lists and
// the presets as at the start.
void Session::startOver() {
    // restartBoard is called only when one has been set.
    if (restartBoard) restartBoard();
    inputs_.rewind();
    // Reports still waiting for a trace line from before the restart are dropped, so they never
    // print under the first new instruction.
    reports_.clear();
    // The presets come last, after the board's restart, as they do in the constructor after the
    // load.
    applyPresets();
}

void Session::applyPresets() {
    CheckedState state = checkedState(*this);
    for (const Check& setting : settings_.presets) applySetting(setting, state);
}

std::uint64_t Session::budget() const {
    // The T-states left before maxCycles, or 0 once the count has reached or passed it, so the
    // subtraction never wraps: with a maximum of 1000 at 1200 T-states the budget is 0.
    return machine.tStates < settings_.maxCycles ? settings_.maxCycles - machine.tStates : 0;
}

const std::string& Session::labelAt(std::uint16_t address) const {
    // A static empty string lets an address without a label still return a reference.
    static const std::string none;
    auto label = image_->labels.find(address);
    return label == image_->labels.end() ? none : label->second;
}

std::string Session::bytesText(std::uint16_t address) const {
    return bytesOf(machine.cpu.model, bytesAt(machine, address));
}

std::string Session::instructionText(std::uint16_t address) const {
    return sim::labelledInstruction(machine.cpu.model, address, bytesAt(machine, address), image_->labels);
}

std::string Session::registers() const { return std::string(RegisterText(machine.cpu).view()); }

std::uint8_t Session::input(std::uint8_t port) { return inputs_.read(port); }

// While tracing, a report waits for its instruction's line.
void Session::report(const Report& report) {
    if (tracing_) reports_.push_back(report);
    else write(report);
}

// "   1234567  OUT 21: 00" or "   1234567  SOD 1".
void Session::write(const Report& report) {
    // Room for a count of up to 20 digits and the longer of the two endings; sizeof also counts
    // the literal's terminator.
    constexpr std::size_t Longest = 20 + sizeof "  OUT 21: 00\n";
    LineCursor line = log_.room(Longest);
    line.count10(report.tStates);
    // SOD shows its level as 1 or 0, and OUT shows the port and the value as two hex digits each.
    if (report.sod) line.text("  SOD ").put(report.value != 0 ? '1' : '0').put('\n');
    else line.text("  OUT ").hex2(report.port).text(": ").hex2(report.value).put('\n');
    log_.done(line);
}

void Session::output(std::uint8_t port, std::uint8_t value) { report({machine.tStates, false, port, value}); }

// An SOD report carries port 0 and a value of 1 or 0 for the level.
void Session::serialOutput(bool level) { report({machine.tStates, true, 0, level ? std::uint8_t{1} : std::uint8_t{0}}); }

void Session::console(char c) {
    // The log is flushed first, so that when log and console share a stream the earlier log lines
    // come before the character.
    log_.flush();
    console_.put(c);
    // Records whether the last console character left a line unfinished.
    consoleMidLine_ = c != '\n';
}

void Session::bdosNotServed(std::uint8_t function) {
    // Flushed before the warning so that it appears after the log lines already buffered.
    log_.flush();
    err_ << "as85sim: BDOS function " << static_cast<unsigned>(function)
         << " is not served (only 0, 2 and 9 are); it does nothing\n";
}

void Session::instruction(std::uint16_t address, const std::array<std::uint8_t, 3>& bytes, sim::Event event) {
    const sim::Cpu& cpu = machine.cpu;
    // The line up to the registers, and the registers.
    constexpr std::size_t Longest = 20 + sizeof "  0000  00 00 00    " + sizeof(RegisterText::text) + 2;
    LineCursor line = log_.room(Longest);
    line.count10(machine.tStates).text("  ").hex4(address).text("  ");
    // An interrupt taken has no bytes or registers to show; PC already holds the vector, which
    // takenName uses to name the interrupt, and the rest of the line, built as a string, goes
    // through text().
    if (event == sim::Event::Interrupted) {
        log_.done(line);
        log_.text("interrupt " + takenName(cpu.pc) + " taken: return address pushed, PC=" + hex4(cpu.pc) + "\n");
        return;
    }
    // The bytes in a column of eight, and two blanks.
    char* const bytesColumn = line.at;
    // The byte column is 10 wide: up to three bytes, as "C3 00 01", take 8 characters, and the
    // cursor is then set to column 10 whatever was written, so the registers always start in the
    // same column.
    std::memset(bytesColumn, ' ', 10);
    line.append(bytesOf(cpu.model, bytes));
    line.at = bytesColumn + 10;
    line.append(RegisterText(cpu).view()).text("  ");
    log_.done(line);
    // The disassembly has no fixed length, so it goes through text() rather than into the reserved
    // room.
    log_.text(sim::labelledInstruction(cpu.model, address, bytes, image_->labels));
    log_.text("\n");
    // Port and SOD reports held while this instruction ran are written now, under its line.
    for (const Report& waiting : reports_) write(waiting);
    reports_.clear();
}

}  // namespace as85sim
