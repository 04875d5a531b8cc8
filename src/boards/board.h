// A board around the one simulator session: its memory map laid into the
// machine, its chips on the machine's bus, their lines wired to the
// processor's inputs and to each other, the panel (display, keys, LEDs,
// switches) and the console, and the end of a scripted run.
//
// How a front end drives one:
//   boards::Board board(spec, session);      // after session.load(...)
//   board.setConsole(&host);                 // a serial board's console
//   board.pressKeys({"0", "EXEC"});          // scripted keys, in simulated time
//   board.endWhenIdle(board.tStates(1.0));   // then a second of quiet ends the run
//   session.run(limit);                      // Ending::Idle once it is over
//   std::string shown = board.display();     // "  80 85"
// The board hands the machine pointers to its chips and to itself, and
// takes them all back when it goes: the session may go on without it (a
// plain machine again, its own SOD handler back, no line held). So the
// board goes before its session, as it does when made after it.
#pragma once

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "boards/board_description.h"
#include "devices/device.h"
#include "sim/session.h"

namespace boards {

// The host's side of a serial console.
class Console {
public:
    virtual ~Console() = default;
    virtual void put(Byte character) = 0;
    // The next character typed, waiting for it if need be (a line feed
    // comes as a carriage return, as a terminal's Enter sends it); nullopt
    // once the input has ended.
    virtual std::optional<Byte> get() = 0;
};

// The board cannot be built: a line or a panel part names what is not
// there. what() says which; where() the keys of the board file that hold
// it ({"lines", "8155.timer-out"}), so that a reader can name its line.
class BoardError : public std::runtime_error {
public:
    explicit BoardError(const std::string& what, std::vector<std::string> where = {})
        : std::runtime_error(what), where_(std::move(where)) {}
    const std::vector<std::string>& where() const { return where_; }

private:
    std::vector<std::string> where_;
};

class Board {
public:
    // tty: a console that is there only with --tty (the SDK-85's SID and
    // SOD) is wired.
    Board(const BoardSpec& spec, sim::Session& session, bool tty = false);
    ~Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    const BoardSpec& spec() const { return spec_; }

    // A description whose names all name what the board has: its chips'
    // lines and what they drive, the panel's chips, ports, digits and keys,
    // the console's chip. BoardError if not (the constructor checks first).
    static void check(const BoardSpec& spec);

    // The board's memory before any program: FFH where nothing answers
    // (the data bus floats), 00H in RAM and ROM (a ROM image goes over it).
    static std::array<Byte, sim::MemorySize> emptyMemory(const BoardSpec& spec);

    std::uint64_t tStates(double seconds) const;
    double seconds(std::uint64_t tStates) const;

    // Key names (of spec().panel.keys) in order; the first unknown name, or
    // nullopt when all are known.
    static std::optional<std::string> unknownKey(const BoardSpec& spec, const std::vector<std::string>& names);
    // The keys pressed with the script's timing, counted from T-state
    // `from` (a debugger presses them at the time the program stopped).
    void pressKeys(const std::vector<std::string>& names, std::uint64_t from = 0);
    // A key a person holds at the panel: down now, up when let go, but never
    // before it has been down KeyTiming::HeldMs, so that the quickest click
    // is a press the program sees. False for a name the panel lacks.
    bool keyDown(const std::string& name);
    bool keyUp(const std::string& name);
    // Once every key is pressed and no typed character waits, a stretch of
    // quietT-states with no output (display, LEDs, console) ends the run.
    void endWhenIdle(std::uint64_t quiet);

    void setConsole(Console* console) { console_ = console; }
    bool hasConsole() const;
    // A character typed now at an interactive console: it goes onto the
    // serial line at once (a character typed too soon is lost, as it is on
    // the line; the console's get() is then not asked).
    void type(Byte character);

    bool hasDisplay() const { return display_ != nullptr; }
    // The digits as the panel shows them (spec().panel.digits): a lit point
    // as '.' after its digit.
    std::string display() const;
    // The segments each digit lights, from the left (panel.h: bit 0 e ...).
    std::vector<Byte> digitSegments() const;
    bool hasLeds() const;
    // Eight characters, bit 7 first: 1 lit.
    std::string leds() const;
    bool hasSwitches() const;
    void setSwitches(Byte levels);
    // The RESET key pressed and let go at once: the processor and the chips
    // reset, memory and time kept; the processor starts at 0000H.
    void pressReset() {
        resetPressed(true);
        resetPressed(false);
    }
    // Eight characters, bit 7 first: 1 closed (high).
    std::string switches() const;

    // A chip by its name, as the program reaches it; nullptr for none.
    devices::Device* device(const std::string& name);

    // Hooks of the chips, lines and keys; not for front ends.
    class Script;
    class Terminal;
    struct Connection;
    void noteOutput();
    void noteDisplay();
    void keyChanged(const KeySpec& key, bool down, std::uint64_t now);
    void resetPressed(bool down);
    void consoleCharacter(Byte character);
    std::optional<Byte> nextTyped();
    bool inputWaiting() const;
    sim::Machine& machine() { return session_.machine; }
    sim::Session& session() { return session_; }

private:
    struct Chip {
        std::string name;
        std::string part;
        std::unique_ptr<devices::Device> device;
        std::unique_ptr<devices::Device> front;  // what the bus holds in its place, when the board listens
    };
    Chip* chip(const std::string& name);
    bool nothingWakes() const;
    const Chip* chip(const std::string& name) const;
    const KeySpec* key(const std::string& name) const;
    void place(const ChipSpec& spec);
    void wire(const Wire& wire);
    devices::Line* lineNamed(const std::string& name);
    Byte portOutputs(const PortRef& port) const;

    BoardSpec spec_;
    sim::Session& session_;
    std::vector<Chip> chips_;
    std::deque<Connection> connections_;
    std::unique_ptr<Script> script_;
    std::unique_ptr<Terminal> terminal_;
    devices::Device* display_ = nullptr;  // the 8279 the display shows
    devices::Device* keypad_ = nullptr;
    Console* console_ = nullptr;
    std::string shown_;  // the display as last noted
    std::map<const KeySpec*, std::uint64_t> heldSince_;  // the keys a person holds down
    // The machine's SOD handler before the terminal took SOD.
    sim::SerialHandler sodBefore_ = nullptr;
    void* sodBeforeContext_ = nullptr;
};

}  // namespace boards
