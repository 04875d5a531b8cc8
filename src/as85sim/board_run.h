// What the command line adds to a run on a board: the board named or read
// from a file, its memory with the ROM images and the program laid in, the
// host's console, and the panel's checks (display=, leds=, switches=).
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "as85sim/program_image.h"
#include "as85sim/rom_image.h"
#include "boards/board.h"
#include "boards/board_description.h"

namespace as85sim {

// A built-in board's name, or a board file to read.
boards::BoardSpec boardNamed(const std::string& nameOrFile);

// --rom FILE[@ADDR]: Intel HEX, or a binary at ADDR (0000H without one).
struct RomImage {
    std::string file;
    std::optional<std::uint16_t> at;
};
// FILE[@ADDR] read; a bad ADDR is refused with platform::UsageError.
RomImage romNamed(const std::string& text);


// The board's memory: nothing, then the ROM images the board file names,
// then those of --rom (each byte must fall in the board's ROM) or, with
// none, a built-in board's own ROM (our monitor on sdk85), then the
// program's bytes. The program's names and start stay.
ProgramImage boardMemory(const boards::BoardSpec& spec, const std::string& boardFile, const std::vector<RomImage>& roms,
                         const std::optional<ProgramImage>& program);

// The console on the host's streams: characters read from `in` (a line
// feed as a carriage return), written to `out` as they come.
class HostConsole : public boards::Console {
public:
    HostConsole(std::istream& in, std::ostream& out) : in_(in), out_(out) {}
    void put(std::uint8_t character) override;
    std::optional<std::uint8_t> get() override;
    bool midLine() const { return midLine_; }

private:
    std::istream& in_;
    std::ostream& out_;
    bool midLine_ = false;
};

// The key that leaves a run at the keyboard: Ctrl-] (1DH), as a telnet
// client leaves its session.
inline constexpr std::uint8_t LeaveKey = 0x1D;

// A run with the terminal's keyboard in raw mode: the board runs in real
// time at its clock, ten milliseconds at a time, and the host sleeps
// between them and waits for keys, which go onto the board's serial line.
// Ends as the session ends or when LeaveKey is typed (nullopt), or at
// maxCycles (Budget).
std::optional<sim::Ending> runAtTheKeyboard(sim::Session& session, boards::Board& board, std::uint64_t maxCycles);

// The time a board's clock makes of T-states: "0.012345 s at 3.072 MHz".
std::string clockText(std::uint64_t tStates, std::uint64_t clockHz);

// display="  80 85", leds=00001111, leds!=..., switches=10100000.
struct PanelCheck {
    std::string text;   // as the user wrote it
    std::string part;   // display, leds, switches
    bool equal = true;  // = or !=
    std::string value;
};
// A panel check, or nullopt when the text names no part of the panel.
std::optional<PanelCheck> panelCheck(const std::string& text);
// Empty when it holds; else "expected TEXT, found "VALUE"".
std::string failedPanelCheck(const PanelCheck& check, const boards::Board& board);
// switches=BITS: eight binary digits, bit 7 first; false if not.
bool applyPanelSetting(const PanelCheck& setting, boards::Board& board);

// A board's part of a run, as the command line and the debug adapter ask
// for it: the board, the checks of its panel (taken out of the expectation
// and setting lists, which keep the rest), and the keys to press.
struct BoardPlan {
    boards::BoardSpec spec;
    std::vector<PanelCheck> expectations;
    std::vector<PanelCheck> settings;
    std::vector<std::string> keys;
};
// Refused with LoadError (the board) or platform::UsageError (a check or
// a key that is not the panel's), as the command line's options name them.
BoardPlan boardPlanFor(const std::string& board, std::vector<std::string>& expectations,
                       std::vector<std::string>& settings, const std::optional<std::string>& keys);
// The switches set and the keys pressed, as the plan says.
void setUpPanel(boards::Board& board, const BoardPlan& plan);

}  // namespace as85sim
