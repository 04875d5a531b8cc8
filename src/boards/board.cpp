// A board: chips made from its description, put on the machine's bus, their lines
// wired; the scripted keys and the end of a quiet run as one more timed
// device; the console through the 8251 or a terminal on SID and SOD.
#include "boards/board.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

#include "boards/panel.h"
#include "devices/i8155.h"
#include "devices/i8251.h"
#include "devices/i8254.h"
#include "devices/i8255.h"
#include "devices/i8259.h"
#include "devices/i8279.h"
#include "devices/i8355.h"
#include "devices/serial_terminal.h"

namespace boards {

namespace {

// What a chip's address lines decode: the registers a bus masks down to.
unsigned registerMask(const std::string& part) {
    // Gives the mask that place() passes to attachPorts and attachMemory. The 8155/8156 decode
    // three address bits (eight registers), the 8279, 8251 and 8259 decode one bit (two
    // registers), and every other part decodes two bits (four registers).
    if (part == "8155" || part == "8156") return 7;
    if (part == "8279" || part == "8251" || part == "8259") return 1;
    return 3;  // 8355 8755 8255 8253 8254
}

// Copies the board file's ratio field by field (tStates, periods) into the form the devices take.
devices::ClockInput clockOf(const ClockRatio& ratio) { return {ratio.tStates, ratio.periods}; }

// Any part not named before the last branch becomes an I8254, made as an 8253 only when the part
// is "8253". Counter 0 always runs on spec.clock. Counter n (1 or 2) uses counterClocks[n-1] when
// the list has that many entries, and spec.clock otherwise.
std::unique_ptr<devices::Device> makeChip(const ChipSpec& spec) {
    const std::string& part = spec.part;
    if (part == "8155" || part == "8156") return std::make_unique<devices::I8155>(clockOf(spec.clock));
    if (part == "8355" || part == "8755") return std::make_unique<devices::I8355>();
    if (part == "8279") return std::make_unique<devices::I8279>(clockOf(spec.clock));
    if (part == "8255") return std::make_unique<devices::I8255>();
    if (part == "8251") return std::make_unique<devices::I8251>(clockOf(spec.clock));
    if (part == "8259") return std::make_unique<devices::I8259>();
    auto counters = std::make_unique<devices::I8254>(part == "8253" ? devices::I8254::Part::I8253
                                                                    : devices::I8254::Part::I8254);
    for (unsigned counter = 0; counter < 3; ++counter) {
        // With one entry in counterClocks, counter 1 takes counterClocks[0]. For counter 2 the
        // size 1 is less than 2, so it falls back to spec.clock.
        const ClockRatio& ratio = counter == 0 || spec.counterClocks.size() < counter ? spec.clock
                                                                                     : spec.counterClocks[counter - 1];
        counters->setClock(counter, clockOf(ratio));
    }
    return counters;
}

// The lines a part drives, by the names a board file gives them.
devices::Line* partLine(const std::string& part, devices::Device& chip, const std::string& line) {
    // The static_casts rely on part matching the device that makeChip built for it. Parts with no
    // lines (8355/8755) and names not listed here give nullptr.
    if (part == "8155" || part == "8156") {
        auto& riot = static_cast<devices::I8155&>(chip);
        if (line == "timer-out") return &riot.timerOut;
        if (line == "intr-a") return &riot.intrA;
        if (line == "intr-b") return &riot.intrB;
    } else if (part == "8279") {
        if (line == "irq") return &static_cast<devices::I8279&>(chip).irq;
    } else if (part == "8255") {
        auto& ppi = static_cast<devices::I8255&>(chip);
        if (line == "intr-a") return &ppi.intrA;
        if (line == "intr-b") return &ppi.intrB;
    } else if (part == "8253" || part == "8254") {
        auto& timer = static_cast<devices::I8254&>(chip);
        for (unsigned counter = 0; counter < 3; ++counter) {
            // Accepts only "out0", "out1" and "out2", one per counter.
            if (line == "out" + std::to_string(counter)) return &timer.counters[counter].out;
        }
    } else if (part == "8251") {
        auto& usart = static_cast<devices::I8251&>(chip);
        if (line == "txrdy") return &usart.txRdy;
        if (line == "rxrdy") return &usart.rxRdy;
        if (line == "txempty") return &usart.txEmpty;
    } else if (part == "8259") {
        if (line == "int") return &static_cast<devices::I8259&>(chip).intr;
    }
    return nullptr;
}

// Eight characters, bit 7 first.
std::string bitsOf(Byte levels) {
    // For example, 0x05 becomes "00000101".
    std::string text;
    for (int bit = 7; bit >= 0; --bit) text += ((levels >> bit) & 1) ? '1' : '0';
    return text;
}

// A chip of the description is made to find its lines by their names.
bool drivesLine(const ChipSpec& spec, const std::string& line) {
    // Line names depend on the part, and check() runs before any chip is placed, so a temporary
    // chip is built only to ask partLine. It is destroyed on return.
    const std::unique_ptr<devices::Device> chip = makeChip(spec);
    return partLine(spec.part, *chip, line) != nullptr;
}

const ChipSpec* chipNamed(const BoardSpec& spec, const std::string& name) {
    // Takes the first chip with that name. The pointer points into spec.chips and stays valid only
    // while that vector is unchanged.
    const auto found = std::find_if(spec.chips.begin(), spec.chips.end(), [&name](const ChipSpec& c) { return c.name == name; });
    return found == spec.chips.end() ? nullptr : &*found;
}

// What a line or a key drives: an input of the processor, an 8259's IR
// input or an 8253/8254's GATE.
struct LineTarget {
    enum class Kind : std::uint8_t { Trap, Rst75, Rst65, Rst55, Intr, Sid, Reset, Request, Gate };
    Kind kind = Kind::Trap;
    const ChipSpec* chip = nullptr;  // Request: the 8259; Gate: the 8253
    unsigned index = 0;              // Request: the IR level; Gate: the counter
};

std::optional<LineTarget> lineTarget(const BoardSpec& spec, const std::string& to) {
    using Kind = LineTarget::Kind;
    static constexpr std::pair<std::string_view, Kind> Inputs[] = {
        {"trap", Kind::Trap}, {"rst7.5", Kind::Rst75}, {"rst6.5", Kind::Rst65}, {"rst5.5", Kind::Rst55},
        {"intr", Kind::Intr}, {"sid", Kind::Sid},      {"reset", Kind::Reset},
    };
    // Processor inputs match by exact, lower-case name before any "CHIP.PIN" form is tried.
    const auto* input = std::find_if(std::begin(Inputs), std::end(Inputs), [&to](const auto& i) { return i.first == to; });
    if (input != std::end(Inputs)) return LineTarget{input->second, nullptr, 0};
    // Splits at the last dot, so a chip name may itself contain dots.
    const std::size_t dot = to.rfind('.');
    if (dot == std::string::npos) return std::nullopt;
    const ChipSpec* target = chipNamed(spec, to.substr(0, dot));
    const std::string pin = to.substr(dot + 1);
    if (target == nullptr) return std::nullopt;
    // Only an 8259 takes "ir0" to "ir7", and only an 8253/8254 takes "gate0" to "gate2". Any other
    // pin, or a pin on another part, gives nullopt.
    const bool request = target->part == "8259" && pin.size() == 3 && pin.rfind("ir", 0) == 0 && pin[2] >= '0' && pin[2] <= '7';
    const bool gate = (target->part == "8253" || target->part == "8254") && pin.size() == 5 && pin.rfind("gate", 0) == 0 &&
                      pin[4] >= '0' && pin[4] <= '2';
    if (!request && !gate) return std::nullopt;
    // The index is the pin's final digit: "pic.ir3" gives Request with index 3.
    return LineTarget{request ? Kind::Request : Kind::Gate, target, static_cast<unsigned>(pin.back() - '0')};
}

bool hasPort(const std::string& part, unsigned port) {
    // The 8255, 8155 and 8156 accept any port number here. An 8355/8755 accepts only 0 and 1,
    // ports A and B.
    if (part == "8255" || part == "8155" || part == "8156") return true;
    return (part == "8355" || part == "8755") && port <= 1;
}

std::array<Byte, 3> acknowledge8259(void* controller) {
    // This is the callback that wire() registers with setVectorSource. The context is the 8259
    // device, and the three bytes it returns are what the 8259 answers in the interrupt
    // acknowledge.
    return static_cast<devices::I8259*>(controller)->acknowledge();
}

}  // namespace

// A chip as the bus sees it, for the board to hear what the program does:
// a write to the panel's chips may change what the panel shows, and a read
// of the console's 8251 with nothing on its way in fetches the next typed
// character, so that waiting for input is a blocked read of the host.
class Front final : public devices::Device {
public:
    // The bus holds the Front, but place() puts the inner chip on the timed list. Only port and
    // memory accesses pass through here.
    Front(Board& board, devices::Device& chip, bool watchWrites, bool feedReads)
        : board_(board), chip_(chip), watchWrites_(watchWrites), feedReads_(feedReads) {}

    void reset(std::uint64_t now) override { chip_.reset(now); }
    Byte read(unsigned reg, std::uint64_t now) override {
        // Feeds before the read, so a program polling the 8251 finds the next character without
        // any timed event supplying it.
        if (feedReads_) feed(now);
        return chip_.read(reg, now);
    }
    void write(unsigned reg, Byte value, std::uint64_t now) override {
        chip_.write(reg, value, now);
        // Notes the display after the chip has taken the write, so noteDisplay reads the new
        // contents.
        if (watchWrites_) board_.noteDisplay();
    }
    void advanceTo(std::uint64_t now) override { chip_.advanceTo(now); }
    std::uint64_t nextEvent() const override { return chip_.nextEvent(); }

    bool inputWaiting() const {
        if (!feedReads_) return false;  // only the console's front holds an 8251
        const auto& usart = static_cast<const devices::I8251&>(chip_);
        // Counts as waiting both when a received character sits in the 8251 and when one is still
        // being shifted in.
        return usart.rxRdy.level() || usart.receiving();
    }

private:
    void feed(std::uint64_t now) {
        auto& usart = static_cast<devices::I8251&>(chip_);
        // Fetches nothing while a character is pending or arriving, so typed characters never
        // overrun one another. Once nextTyped has returned nullopt, it is never asked again.
        if (inputEnded_ || usart.rxRdy.level() || usart.receiving()) return;
        std::optional<Byte> typed = board_.nextTyped();
        if (typed) usart.receive(*typed, now);
        else inputEnded_ = true;
    }

    Board& board_;
    devices::Device& chip_;
    bool watchWrites_;
    bool feedReads_;
    bool inputEnded_ = false;
};

// A line of a chip and what it drives.
struct Board::Connection {
    using Target = LineTarget::Kind;
    Board* board;
    Target target;
    devices::Device* chip;  // Request: the 8259; Gate: the 8253
    unsigned index;         // Request: the IR level; Gate: the counter
    const devices::Device* source;  // the chip whose line it is; none for the terminal's SID

    // This static trampoline is what a Line calls with its Connection as context. TRAP and RST7.5
    // act only on a rising level. The other targets follow the level both ways. A GATE change is
    // stamped with the machine's current T-state.
    static void changed(void* context, bool level) {
        const auto* c = static_cast<Connection*>(context);
        sim::Machine& m = c->board->machine();
        switch (c->target) {
            case Target::Trap: if (level) m.trap(); break;
            case Target::Rst75: if (level) m.rst75(); break;
            case Target::Rst65: m.setRst65(level); break;
            case Target::Rst55: m.setRst55(level); break;
            case Target::Intr: m.setIntr(level); break;
            case Target::Sid: m.setSid(level); break;
            case Target::Reset: c->board->resetPressed(level); break;
            case Target::Request: static_cast<devices::I8259*>(c->chip)->setRequest(c->index, level); break;
            case Target::Gate: static_cast<devices::I8254*>(c->chip)->setGate(c->index, level, m.tStates); break;
        }
    }
};

// The scripted keys, and the end of the run once they are all pressed and
// the board has been quiet for a while.
class Board::Script final : public devices::Device {
public:
    explicit Script(Board& board) : board_(board) {}

    struct Press {
        std::uint64_t at;
        const KeySpec* key;
        bool down;
    };
    std::deque<Press> presses;
    std::optional<std::uint64_t> quiet;
    std::uint64_t lastActivity = 0;

    void reset(std::uint64_t) override {}
    // Script and Terminal are put on the machine only with addTimed, not on ports or memory. These
    // members answer the Device interface with an idle FF and ignore writes.
    Byte read(unsigned, std::uint64_t) override { return 0xFF; }
    void write(unsigned, Byte, std::uint64_t) override {}

    void advanceTo(std::uint64_t now) override {
        // Delivers every press that is due, in queue order. pressKeys and keyUp keep the queue
        // sorted by time.
        while (!presses.empty() && presses.front().at <= now) {
            const Press press = presses.front();
            presses.pop_front();
            board_.keyChanged(*press.key, press.down, now);
            // Activity is dated at the press's own time, not at now, so a late advanceTo does not
            // lengthen the quiet.
            lastActivity = std::max(lastActivity, press.at);
        }
        // The run can end only when no presses remain, a quiet period is set, the run has not
        // already ended, and quiet T-states have passed since the last activity. For example, with
        // the last press at 5000 and quiet 1000, the end comes at 6000.
        if (!presses.empty() || !quiet || ended_ || now < lastActivity + *quiet) return;
        if (board_.inputWaiting()) {
            lastActivity = now;  // the quiet starts once the program has taken it
            return;
        }
        // ended_ makes endRun happen once, and nextEvent stops reporting a deadline afterwards.
        ended_ = true;
        board_.session().endRun();
    }
    std::uint64_t nextEvent() const override {
        // The next press comes first; otherwise the quiet deadline; NoEvent when no quiet period
        // is set or the run has ended.
        if (!presses.empty()) return presses.front().at;
        if (!quiet || ended_) return devices::NoEvent;
        return lastActivity + *quiet;
    }

private:
    Board& board_;
    bool ended_ = false;
};

// A terminal on SID and SOD. A character typed from a script or a pipe
// goes out as a person would type it: once the line is free and SOD has
// been quiet for a character's time, so that a program that echoes has
// echoed the one before.
class Board::Terminal final : public devices::Device {
public:
    Terminal(Board& board, const devices::SerialFormat& format)
        : board_(board),
          frame_((1 + format.dataBits + format.stopBits) * format.clockHz / format.baud),
          line(format) {
        // Each character decoded from SOD stamps heard_ with the current T-state before it is
        // passed to the console. This gives advanceTo the moment from which to wait one frame.
        line.connectReceiver([](void* self, Byte c) {
            auto* terminal = static_cast<Terminal*>(self);
            terminal->heard_ = terminal->board_.machine().tStates;
            terminal->board_.consoleCharacter(c);
        }, this);
    }

    void reset(std::uint64_t) override {}
    Byte read(unsigned, std::uint64_t) override { return 0xFF; }
    void write(unsigned, Byte, std::uint64_t) override {}
    void advanceTo(std::uint64_t now) override {
        // The line advances first, so a character finished at now is heard before deciding whether
        // to type.
        line.advanceTo(now);
        // Types only when input has not ended, the line is idle both ways, and a frame has passed
        // since the last heard character. Heard at 10000 with a frame of 3125, the next key goes
        // out at 13125 or later.
        if (!readyToType() || now < heard_ + frame_) return;
        std::optional<Byte> typed = board_.nextTyped();
        if (typed) line.type(*typed, now);
        else inputEnded_ = true;
    }
    std::uint64_t nextEvent() const override {
        // The typing deadline counts only when typing could happen. It may already lie in the
        // past, and then min makes it the next event.
        return readyToType() ? std::min(line.nextEvent(), heard_ + frame_) : line.nextEvent();
    }
    // True while a typed character is still going out on SID, so the script's quiet does not end
    // the run under it.
    bool inputWaiting() const { return line.sending(); }

private:
    bool readyToType() const { return !inputEnded_ && !line.sending() && !line.receiving(); }

    Board& board_;
    std::uint64_t frame_;      // T-states of one character on the line
    std::uint64_t heard_ = 0;  // when the last character from SOD ended
    bool inputEnded_ = false;

public:
    devices::SerialTerminal line;
};

// Every name the description uses for a chip, a line, a key or a digit
// names one the board has, before anything is put on the machine.
void Board::check(const BoardSpec& spec) {
    // Each wire must come from "CHIP.LINE" on a chip that drives that line and go to a target that
    // lineTarget accepts.
    for (const Wire& w : spec.wires) {
        const std::size_t dot = w.from.rfind('.');
        const ChipSpec* source = dot == std::string::npos ? nullptr : chipNamed(spec, w.from.substr(0, dot));
        // With no dot, source is null and the throw happens before the substr(dot + 1) is
        // evaluated.
        if (source == nullptr || !drivesLine(*source, w.from.substr(dot + 1))) {
            throw BoardError("no line " + w.from + " (a chip's name, a dot, the line: 8155.timer-out)", {"lines", w.from});
        }
        if (!lineTarget(spec, w.to)) {
            throw BoardError("line " + w.from + " drives '" + w.to +
                                 "': trap, rst7.5, rst6.5, rst5.5, intr, sid, reset, an 8259's irN or an 8253's gateN",
                             {"lines", w.from});
        }
    }
    const PanelSpec& panel = spec.panel;
    // Only the display and keypad fields that are filled in are checked, and each must name an
    // 8279.
    for (const auto& [field, name] : {std::pair{"display", &panel.displayChip}, std::pair{"keypad", &panel.keypadChip}}) {
        if (name->empty()) continue;
        const ChipSpec* c = chipNamed(spec, *name);
        if (c == nullptr || c->part != "8279") throw BoardError(std::string("the ") + field + " is no 8279: " + *name, {"panel", field});
    }
    // Each digit position is one hex digit indexing the 8279's display RAM. Blanks only separate
    // fields.
    if (panel.digits.find_first_not_of("0123456789ABCDEFabcdef ") != std::string::npos) {
        throw BoardError("digits are display RAM positions 0-F, with blanks between fields: " + panel.digits,
                         {"panel", "digits"});
    }
    for (const KeySpec& panelKey : panel.keys) {
        if (panelKey.code && panel.keypadChip.empty()) {
            throw BoardError("key " + panelKey.name + " has a code and the board no keypad", {"panel", "keys", panelKey.name});
        }
        // A key without a code must pulse a processor input other than SID. A chip target (irN,
        // gateN) sets line->chip and is refused as well.
        const std::optional<LineTarget> line = panelKey.code ? std::nullopt : lineTarget(spec, panelKey.line);
        if (!panelKey.code && (!line || line->kind == LineTarget::Kind::Sid || line->chip != nullptr)) {
            throw BoardError("key " + panelKey.name + " pulses '" + panelKey.line + "': trap, rst7.5, rst6.5, rst5.5, intr or reset",
                             {"panel", "keys", panelKey.name});
        }
    }
    for (const auto& [field, port] : {std::pair{"leds", &panel.leds}, std::pair{"switches", &panel.switches}}) {
        if (!*port) continue;
        const ChipSpec* c = chipNamed(spec, (*port)->chip);
        if (c == nullptr || !hasPort(c->part, (*port)->port)) {
            // The port number becomes its letter by 'A' + port: port 2 gives 'C'.
            throw BoardError(std::string(field) + " go on port A, B or C of an 8255 or 8155, or A or B of an 8355, not on " +
                                 (*port)->chip + " port " + static_cast<char>('A' + (*port)->port),
                             {"panel", field});
        }
    }
    if (spec.console.kind == ConsoleSpec::Kind::Usart) {
        const ChipSpec* usart = chipNamed(spec, spec.console.chip);
        if (usart == nullptr || usart->part != "8251") {
            throw BoardError("the console is no 8251: " + spec.console.chip, {"console", "chip"});
        }
    }
}

Board::Board(const BoardSpec& spec, sim::Session& session, bool tty) : spec_(spec), session_(session) {
    // check runs first, so a bad description throws before the machine is touched.
    check(spec_);
    sim::Machine& m = machine();
    // Writes reach RAM only; elsewhere they go nowhere.
    m.setReadOnly(0x0000, 0xFFFF);
    for (const MemoryRange& range : spec_.ram) m.setReadOnly(range.first, range.last, false);
    // Chips are placed before wiring, because wire() looks chips up in chips_ by name.
    for (const ChipSpec& chipSpec : spec_.chips) place(chipSpec);
    for (const Wire& w : spec_.wires) wire(w);

    const PanelSpec& panel = spec_.panel;
    if (!panel.keypadChip.empty()) {
        // keypad_ is the inner 8279, not a Front, and keyChanged casts it directly.
        keypad_ = chip(panel.keypadChip)->device.get();
        // The keypad has no SHIFT or CNTL key; the inputs are grounded, so
        // that a key's code is its place in the matrix alone.
        auto& kdc = static_cast<devices::I8279&>(*keypad_);
        kdc.setShift(false);
        kdc.setControl(false);
    }

    // The SID/SOD terminal is made when a terminal is present, or when the board wants it even
    // without one.
    if (spec_.console.kind == ConsoleSpec::Kind::SidSod && (tty || !spec_.console.onlyWithTty)) {
        devices::SerialFormat format;
        format.clockHz = spec_.clockHz;
        format.baud = spec_.console.baud;
        format.dataBits = spec_.console.dataBits;
        format.stopBits = spec_.console.stopBits;
        terminal_ = std::make_unique<Terminal>(*this, format);
        // Its Connection has no source chip, so nothingWakes never counts it.
        connections_.push_back({this, Connection::Target::Sid, nullptr, 0, nullptr});
        terminal_->line.sid.connect(Connection::changed, &connections_.back());
        m.setSid(terminal_->line.sid.level());
        // The previous SOD handler and its context are kept so that the destructor can put them
        // back.
        sodBefore_ = m.serialOutput();
        sodBeforeContext_ = m.serialOutputContext();
        m.setSerialOutput([](void* self, bool level) {
            auto* board = static_cast<Board*>(self);
            board->terminal_->line.sodChanged(level, board->machine().tStates);
        }, this);
        m.addTimed(*terminal_);
    }
    if (spec_.console.kind == ConsoleSpec::Kind::Usart) {
        auto& chip8251 = static_cast<devices::I8251&>(*chip(spec_.console.chip)->device);
        chip8251.connectTxd([](void* self, Byte c) { static_cast<Board*>(self)->consoleCharacter(c); }, this);
        if (spec_.console.ctsActive) chip8251.setCts(false, m.tStates);
    }
    // A script is always made, even with no keys, because endWhenIdle and pressKeys use it.
    script_ = std::make_unique<Script>(*this);
    m.addTimed(*script_);
    // This is the baseline, so that noteDisplay counts only real changes as activity.
    shown_ = display() + leds();
    m.setWakeless([](void* self) { return static_cast<const Board*>(self)->nothingWakes(); }, this);
}

// In HLT with interrupts disabled only TRAP and RESET wake the processor.
// A scripted run (one that ends when quiet) ends at such a HLT as the bare
// machine does when nothing will pulse either: no chip wired to them has
// an event to come and no scripted key on them is still to be pressed.
// With interrupts enabled, or a person at the keys (who may press RESET),
// the board waits as the kit would.
bool Board::nothingWakes() const {
    const sim::Cpu& cpu = session_.machine.cpu;
    // Never wakeless unless halted with interrupts disabled in a run that ends when quiet.
    if (!cpu.halted || cpu.ie || !script_->quiet) return false;
    using Target = Connection::Target;
    const bool chipWakes = std::any_of(connections_.begin(), connections_.end(), [](const Connection& c) {
        // Only wires from a chip to TRAP or RESET count, and only if that chip still has an event
        // to come.
        return (c.target == Target::Trap || c.target == Target::Reset) && c.source != nullptr &&
               c.source->nextEvent() != devices::NoEvent;
    });
    const bool keyWakes = std::any_of(script_->presses.begin(), script_->presses.end(), [](const Script::Press& p) {
        // Any queued press or release of an uncoded key on trap or reset keeps the machine
        // waiting.
        return !p.key->code && (p.key->line == "trap" || p.key->line == "reset");
    });
    return !chipWakes && !keyWakes;
}

// Nothing of the board stays behind in the machine: its chips, its SOD
// handler, the memory map, and the level lines its chips held.
Board::~Board() {
    sim::Machine& m = machine();
    // The wakeless hook goes first, because its context is this board.
    m.setWakeless(nullptr, nullptr);
    m.detachAll();
    m.setReadOnly(0x0000, 0xFFFF, false);
    if (terminal_ != nullptr) m.setSerialOutput(sodBefore_, sodBeforeContext_);
    for (const Connection& c : connections_) {
        // Only the level inputs are dropped. TRAP and RST7.5 hold no level, and SID is left as it
        // is.
        if (c.target == Connection::Target::Rst65) m.setRst65(false);
        if (c.target == Connection::Target::Rst55) m.setRst55(false);
        if (c.target == Connection::Target::Intr) m.setIntr(false);
    }
}

std::array<Byte, sim::MemorySize> Board::emptyMemory(const BoardSpec& spec) {
    // Unmapped addresses read FF, as an open bus does. ROM and RAM ranges, last address included,
    // start at 0.
    std::array<Byte, sim::MemorySize> memory{};
    memory.fill(0xFF);
    for (const std::vector<MemoryRange>* ranges : {&spec.rom, &spec.ram}) {
        for (const MemoryRange& range : *ranges) std::fill(&memory[range.first], &memory[range.last] + 1, Byte{0});
    }
    return memory;
}

std::uint64_t Board::tStates(double seconds) const {
    // Rounds to the nearest T-state: 0.5 s at 3,072,000 Hz gives 1,536,000.
    return static_cast<std::uint64_t>(std::llround(seconds * static_cast<double>(spec_.clockHz)));
}

double Board::seconds(std::uint64_t count) const {
    // The inverse, without rounding.
    return static_cast<double>(count) / static_cast<double>(spec_.clockHz);
}

Board::Chip* Board::chip(const std::string& name) {
    // A linear search by name that returns the first match.
    auto found = std::find_if(chips_.begin(), chips_.end(), [&name](const Chip& c) { return c.name == name; });
    return found == chips_.end() ? nullptr : &*found;
}

const Board::Chip* Board::chip(const std::string& name) const {
    auto found = std::find_if(chips_.begin(), chips_.end(), [&name](const Chip& c) { return c.name == name; });
    return found == chips_.end() ? nullptr : &*found;
}

devices::Device* Board::device(const std::string& name) {
    Chip* c = chip(name);
    return c == nullptr ? nullptr : c->device.get();
}

void Board::place(const ChipSpec& spec) {
    Chip c{spec.name, spec.part, makeChip(spec), nullptr};
    const PanelSpec& panel = spec_.panel;
    // Only a chip that shows something (the display or the LEDs) or carries the console gets a
    // Front, and it watches writes only for display chips.
    const bool shown = spec.name == panel.displayChip || (panel.leds && panel.leds->chip == spec.name);
    const bool console = spec_.console.kind == ConsoleSpec::Kind::Usart && spec_.console.chip == spec.name;
    devices::Device* onBus = c.device.get();
    if (shown || console) {
        c.front = std::make_unique<Front>(*this, *c.device, shown, console);
        onBus = c.front.get();
    }
    // display_ is the inner 8279, which digitSegments casts directly.
    if (spec.name == panel.displayChip) display_ = c.device.get();
    sim::Machine& m = machine();
    const unsigned mask = registerMask(spec.part);
    // Ports and memory may both be given, and each maps onto the same bus device with the part's
    // register mask.
    if (spec.ports) m.attachPorts(*onBus, spec.ports->first, spec.ports->second, mask);
    if (spec.memory) m.attachMemory(*onBus, spec.memory->first, spec.memory->second, spec.registerBit, mask);
    // The inner device goes on the timed list, so time reaches the chip without passing through
    // the Front.
    m.addTimed(*c.device);
    chips_.push_back(std::move(c));
}

// "CHIP.LINE"
devices::Line* Board::lineNamed(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    // Gives nullptr when there is no dot, the chip is unknown, or the part has no such line.
    Chip* c = dot == std::string::npos ? nullptr : chip(name.substr(0, dot));
    return c == nullptr ? nullptr : partLine(c->part, *c->device, name.substr(dot + 1));
}

// check() has found the line and what it drives.
void Board::wire(const Wire& w) {
    devices::Line* from = lineNamed(w.from);
    using Target = Connection::Target;
    // The dereferences go unchecked because the constructor ran check() first.
    const LineTarget target = *lineTarget(spec_, w.to);
    Connection c{this, target.kind, target.chip == nullptr ? nullptr : chip(target.chip->name)->device.get(), target.index,
                 chip(w.from.substr(0, w.from.rfind('.')))->device.get()};
    if (c.target == Target::Intr) {
        const std::size_t dot = w.from.rfind('.');
        const Chip* source = chip(w.from.substr(0, dot));
        // An 8259 wired to INTR becomes the machine's vector source, answering the acknowledge
        // with its own bytes.
        if (source->part == "8259") machine().setVectorSource(acknowledge8259, source->device.get());
    }
    connections_.push_back(c);
    from->connect(Connection::changed, &connections_.back());
    // A level line starts at the level the chip holds; an edge waits for one.
    if (c.target != Target::Trap && c.target != Target::Rst75 && c.target != Target::Reset) {
        // Level targets take the chip's current level at once. TRAP, RST7.5 and RESET wait for a
        // change of level.
        Connection::changed(&connections_.back(), from->level());
    }
}

std::optional<std::string> Board::unknownKey(const BoardSpec& spec, const std::vector<std::string>& names) {
    // Returns the first name that is not a panel key, and nullopt when all are known or names is
    // empty.
    for (const std::string& name : names) {
        const bool known = std::any_of(spec.panel.keys.begin(), spec.panel.keys.end(),
                                       [&name](const KeySpec& key) { return key.name == name; });
        if (!known) return name;
    }
    return std::nullopt;
}

const KeySpec* Board::key(const std::string& name) const {
    const std::vector<KeySpec>& keys = spec_.panel.keys;
    const auto found = std::find_if(keys.begin(), keys.end(), [&name](const KeySpec& k) { return k.name == name; });
    return found == keys.end() ? nullptr : &*found;
}

void Board::pressKeys(const std::vector<std::string>& names, std::uint64_t from) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        const KeySpec* pressed = key(names[i]);
        // Keys earlier in names are already queued when a later unknown one throws.
        if (pressed == nullptr) throw BoardError("the board has no key " + names[i]);
        // Each key's down and up times come from its position i in the list, offset by from.
        const KeyPress times = keyPressTimes(i, spec_.clockHz);
        script_->presses.push_back({from + times.down, pressed, true});
        script_->presses.push_back({from + times.up, pressed, false});
    }
    // Presses still to come from before go in their turn.
    std::stable_sort(script_->presses.begin(), script_->presses.end(),
                     [](const Script::Press& a, const Script::Press& b) { return a.at < b.at; });
    machine().addTimed(*script_);
}

bool Board::keyDown(const std::string& name) {
    const KeySpec* pressed = key(name);
    if (pressed == nullptr) return false;
    const std::uint64_t now = machine().tStates;
    // Held already (two fingers, or the key's own repeat): still the one press.
    if (heldSince_.emplace(pressed, now).second) keyChanged(*pressed, true, now);
    return true;
}

bool Board::keyUp(const std::string& name) {
    const KeySpec* released = key(name);
    if (released == nullptr) return false;
    const auto held = heldSince_.find(released);
    // Releasing a key that is not held still reports it as a known key.
    if (held == heldSince_.end()) return true;
    const std::uint64_t now = machine().tStates;
    // The release comes no sooner than HeldMs after the press. For example, with a minimum hold of
    // 60,000 T-states, a press at t released at t + 1000 goes up at t + 60000.
    const std::uint64_t up = std::max(now, held->second + spec_.clockHz * KeyTiming::HeldMs / 1000);
    heldSince_.erase(held);
    if (up == now) {
        keyChanged(*released, false, now);
        return true;
    }
    std::deque<Script::Press>& presses = script_->presses;
    // The release goes before the first press that is strictly later, after any press at the same
    // time.
    const auto later = std::find_if(presses.begin(), presses.end(), [up](const Script::Press& p) { return p.at > up; });
    presses.insert(later, {up, released, false});
    machine().addTimed(*script_);
    return true;
}

void Board::endWhenIdle(std::uint64_t quiet) {
    script_->quiet = quiet;
    // The quiet period counts from the moment it is asked for, not from the last press.
    script_->lastActivity = machine().tStates;
    machine().addTimed(*script_);
}

void Board::keyChanged(const KeySpec& key, bool down, std::uint64_t now) {
    if (key.code) {
        // The matrix code is split as code / 8 and code % 8: code 13 gives 1 and 5.
        static_cast<devices::I8279*>(keypad_)->setKey(*key.code / 8, *key.code % 8, down, now);
        return;
    }
    sim::Machine& m = machine();
    // TRAP and RST7.5 act only on the press. RST6.5, RST5.5 and INTR follow the key both ways.
    if (key.line == "reset") resetPressed(down);
    else if (key.line == "trap" && down) m.trap();
    else if (key.line == "rst7.5" && down) m.rst75();
    else if (key.line == "rst6.5") m.setRst65(down);
    else if (key.line == "rst5.5") m.setRst55(down);
    else if (key.line == "intr") m.setIntr(down);
}

// RESET IN: the processor starts again at 0000H when the key comes up and
// is held while it is down; RESET OUT resets the chips. Memory stays.
void Board::resetPressed(bool down) {
    sim::Machine& m = machine();
    // The processor state is replaced on both press and release, but SID keeps the level the
    // outside world drives.
    const bool sid = m.cpu.sid;
    m.cpu = sim::resetState(m.cpu.model);
    m.cpu.sid = sid;
    if (!down) return;
    // While the key is down the processor stays halted, and only the press resets the chips.
    m.cpu.halted = true;
    for (Chip& c : chips_) c.device->reset(m.tStates);
}

bool Board::inputWaiting() const {
    // The terminal is asked first, then every Front that holds an 8251.
    if (terminal_ != nullptr && terminal_->inputWaiting()) return true;
    return std::any_of(chips_.begin(), chips_.end(), [](const Chip& c) {
        return c.front != nullptr && static_cast<const Front&>(*c.front).inputWaiting();
    });
}

bool Board::hasConsole() const {
    return terminal_ != nullptr || spec_.console.kind == ConsoleSpec::Kind::Usart;
}

void Board::type(Byte character) {
    const std::uint64_t now = machine().tStates;
    if (terminal_ != nullptr) {
        terminal_->line.type(character, now);
    } else if (spec_.console.kind == ConsoleSpec::Kind::Usart) {
        static_cast<devices::I8251&>(*chip(spec_.console.chip)->device).receive(character, now);
    }
    // Typing counts as activity, so a quiet run does not end right after a character.
    noteOutput();
}

void Board::noteOutput() { script_->lastActivity = machine().tStates; }

void Board::noteDisplay() {
    std::string now = display() + leds();
    // Compares the display and LED text, so rewriting the same contents is no activity.
    if (now == shown_) return;
    shown_ = std::move(now);
    noteOutput();
}

void Board::consoleCharacter(Byte character) {
    noteOutput();
    // A character counts as activity even when there is no console stream.
    if (console_ != nullptr) console_->put(character);
}

std::optional<Byte> Board::nextTyped() {
    // Without a console stream, input has ended, and callers then stop asking.
    if (console_ == nullptr) return std::nullopt;
    return console_->get();
}

std::vector<Byte> Board::digitSegments() const {
    std::vector<Byte> segments;
    if (display_ == nullptr) return segments;
    const auto& kdc = static_cast<const devices::I8279&>(*display_);
    for (char position : spec_.panel.digits) {
        if (position == ' ') continue;
        // Letters are lower-cased with | 0x20 before the conversion: 'B' gives 'b', which gives
        // 11.
        const unsigned index = position <= '9' ? static_cast<unsigned>(position - '0')
                                               : static_cast<unsigned>((position | 0x20) - 'a' + 10);
        segments.push_back(kdc.displayed(index));
    }
    return segments;
}

std::string Board::display() const {
    std::string text;
    const std::vector<Byte> segments = digitSegments();
    std::size_t digit = 0;
    // Walks the positions again, keeping blanks as spaces, while digit counts only non-blank
    // positions into segments. With "0123 45" it gives four digits, a space and two digits, each
    // followed by '.' when its point segment is lit.
    for (char position : spec_.panel.digits) {
        if (display_ == nullptr) break;
        if (position == ' ') {
            text += ' ';
            continue;
        }
        text += digitCharacter(segments[digit]);
        if (segments[digit] & SegmentPoint) text += '.';
        ++digit;
    }
    return text;
}

Byte Board::portOutputs(const PortRef& port) const {
    const Chip* c = chip(port.chip);
    if (c->part == "8255") return static_cast<const devices::I8255&>(*c->device).outputs(static_cast<devices::I8255::Port>(port.port));
    if (c->part == "8155" || c->part == "8156") {
        return static_cast<const devices::I8155&>(*c->device).outputs(static_cast<devices::I8155::Port>(port.port));
    }
    // 8355/8755 ports are reduced to A or B with & 1.
    return static_cast<const devices::I8355&>(*c->device).outputs(static_cast<devices::I8355::Port>(port.port & 1));
}

bool Board::hasLeds() const { return spec_.panel.leds.has_value(); }

std::string Board::leds() const {
    if (!spec_.panel.leds) return {};
    return bitsOf(portOutputs(*spec_.panel.leds));
}

bool Board::hasSwitches() const { return spec_.panel.switches.has_value(); }

std::string Board::switches() const {
    // The switches read the port's pins, not its outputs.
    if (!spec_.panel.switches) return {};
    const Chip* c = chip(spec_.panel.switches->chip);
    const unsigned port = spec_.panel.switches->port;
    Byte levels = 0;
    if (c->part == "8255") levels = static_cast<const devices::I8255&>(*c->device).pins(static_cast<devices::I8255::Port>(port));
    else if (c->part == "8155" || c->part == "8156") {
        levels = static_cast<const devices::I8155&>(*c->device).pins(static_cast<devices::I8155::Port>(port));
    } else {
        levels = static_cast<const devices::I8355&>(*c->device).pins(static_cast<devices::I8355::Port>(port & 1));
    }
    return bitsOf(levels);
}

void Board::setSwitches(Byte levels) {
    // Without switches on the board, this does nothing.
    if (!spec_.panel.switches) return;
    Chip* c = chip(spec_.panel.switches->chip);
    const unsigned port = spec_.panel.switches->port;
    if (c->part == "8255") static_cast<devices::I8255&>(*c->device).setPins(static_cast<devices::I8255::Port>(port), levels);
    else if (c->part == "8155" || c->part == "8156") {
        static_cast<devices::I8155&>(*c->device).setPins(static_cast<devices::I8155::Port>(port), levels);
    } else {
        static_cast<devices::I8355&>(*c->device).setPins(static_cast<devices::I8355::Port>(port & 1), levels);
    }
}

}  // namespace boards
