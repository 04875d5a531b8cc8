/*
 * Sets up and drives a simulated board. boardNamed reads a built-in or on-disk board description,
 * and boardMemory layers the board file's ROM images, --rom images and the program into one
 * memory. boardPlanFor sorts --expect and --set texts into panel checks, which setUpPanel then
 * applies to a Board before the run. runAtTheKeyboard runs the session in short slices paced to
 * the wall clock and passes keys to the board. HostConsole moves characters between the board and
 * the host streams.
 */
#include "as85sim/board_run.h"

#include <algorithm>
#include <chrono>

#include "as85sim/numbers.h"
#include "as85sim/rom_image.h"
#include "boards/board_file.h"
#include "boards/panel.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/terminal.h"

namespace as85sim {

namespace {

std::string folderOf(const std::string& file) {
    const std::size_t slash = file.find_last_of("/\\");
    // Keeps the trailing separator so a ROM image name can be appended directly. A name with no
    // separator gives "", so the image is looked for relative to the working folder.
    return slash == std::string::npos ? "" : file.substr(0, slash + 1);
}

ProgramImage loadRom(const std::string& file, std::uint16_t binaryAt, bool atGiven) {
    return romImage(platform::readWholeOrFail(file), file, binaryAt, atGiven);
}

}  // namespace

boards::BoardSpec boardNamed(const std::string& nameOrFile) {
    // A non-empty built-in text means the name is a built-in board; otherwise it is taken as a
    // file path.
    const std::string_view builtin = boards::builtinBoardText(nameOrFile);
    try {
        if (!builtin.empty()) return boards::readBoardFile(builtin, nameOrFile);
        return boards::readBoardFile(platform::readWholeOrFail(nameOrFile), nameOrFile);
    } catch (const boards::BoardFileError& error) {
        // Rethrown as LoadError with the same message.
        throw LoadError(error.what());
    }
}

ProgramImage boardMemory(const boards::BoardSpec& spec, const std::string& boardFile, const std::vector<RomImage>& roms,
                         const std::optional<ProgramImage>& program) {
    // The program's image keeps its other fields, but its memory is rebuilt from the board, and
    // the program's bytes are laid last.
    ProgramImage image = program.value_or(ProgramImage{});
    image.memory = boards::Board::emptyMemory(spec);
    image.loaded.reset();
    for (const boards::MemoryRange& range : spec.rom) {
        if (range.image.empty()) continue;
        const std::string file = folderOf(boardFile) + range.image;
        const ProgramImage loaded = loadRom(file, range.imageAt, false);
        // A board file's image lies in its own ROM range.
        refuseOutside(loaded, file, {&range, 1}, "its ROM, " + hex4(range.first) + "H-" + hex4(range.last) + "H");
        lay(image, loaded);
    }
    // The built-in ROM bytes are looked up by the name given for the board and used only when no
    // --rom is given.
    if (roms.empty()) {
        const std::span<const std::uint8_t> builtin = boards::builtinBoardRom(boardFile);
        // Overwrites memory from address 0 upward.
        std::copy(builtin.begin(), builtin.end(), image.memory.begin());
    }
    for (const RomImage& rom : roms) {
        // With no @address, 0 is passed together with atGiven false, so romImage can tell a
        // missing address from 0000.
        const ProgramImage loaded = loadRom(rom.file, rom.at.value_or(0), rom.at.has_value());
        refuseOutsideRom(loaded, rom.file, spec);
        lay(image, loaded);
    }
    if (program) lay(image, *program);
    return image;
}

void HostConsole::put(std::uint8_t character) {
    out_.put(static_cast<char>(character));
    // Flushed after each character so output shows at once during an interactive run.
    out_.flush();
    midLine_ = character != '\n';
}

std::optional<std::uint8_t> HostConsole::get() {
    const int c = in_.get();
    if (c == std::char_traits<char>::eof()) return std::nullopt;
    // End of input gives nullopt; LF becomes CR, as a Return key sends.
    return c == '\n' ? std::uint8_t{'\r'} : static_cast<std::uint8_t>(c);
}

std::optional<sim::Ending> runAtTheKeyboard(sim::Session& session, boards::Board& board, std::uint64_t maxCycles) {
    platform::RawKeyboard keyboard;
    // Board T-states for 0.01 s, at least one so that each slice makes progress.
    const std::uint64_t slice = std::max<std::uint64_t>(1, board.tStates(0.01));
    const std::uint64_t startTStates = session.machine.tStates;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const std::uint64_t now = session.machine.tStates;
        if (now >= maxCycles) return sim::Ending::Budget;
        // Runs no further than the remaining budget.
        const sim::Ending ending = session.run(std::min(slice, maxCycles - now));
        if (ending != sim::Ending::Budget) return ending;
        // Wait for the wall clock to catch up with the board's, or for a key.
        for (;;) {
            // Board time minus wall time. If the board has run 0.50 s while 0.48 s have passed,
            // the wait for a key is 20 ms.
            const double ahead = board.seconds(session.machine.tStates - startTStates) -
                                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const std::optional<unsigned char> key = keyboard.key(ahead > 0 ? static_cast<int>(ahead * 1000) : 0);
            // No key within the wait: run the next slice.
            if (!key) break;
            // nullopt tells the caller the user left, as opposed to an Ending of the session.
            if (*key == LeaveKey) return std::nullopt;
            // Further keys are typed at once, with the wait recomputed each time.
            board.type(*key);
        }
    }
}

std::optional<PanelCheck> panelCheck(const std::string& text) {
    for (const char* part : {"display", "leds", "switches"}) {
        const std::string name = part;
        // Matches the part name as a prefix of the text.
        if (text.rfind(name, 0) != 0) continue;
        const std::string rest = text.substr(name.size());
        // The whole text is kept for messages.
        PanelCheck check{text, name, true, ""};
        // "!=" and "==" are tested before "=", so "leds==1" does not leave "=1" as the value.
        if (rest.rfind("!=", 0) == 0) {
            check.equal = false;
            check.value = rest.substr(2);
        } else if (rest.rfind("==", 0) == 0) {
            check.value = rest.substr(2);
        } else if (rest.rfind('=', 0) == 0) {
            check.value = rest.substr(1);
        } else {
            // A known prefix without an operator, as "displayX", is not a panel check.
            continue;
        }
        return check;
    }
    return std::nullopt;
}

std::string failedPanelCheck(const PanelCheck& check, const boards::Board& board) {
    // Every part other than display is compared with the LEDs; boardPlanFor refuses switch
    // expectations.
    const std::string found = check.part == "display" ? board.display() : board.leds();
    // Passes when the comparison's outcome matches equal; "" means no failure.
    if ((found == check.value) == check.equal) return "";
    return "expected " + check.text + ", found \"" + found + "\"";
}

bool applyPanelSetting(const PanelCheck& setting, boards::Board& board) {
    // Only "switches=" or "switches==" with exactly eight characters.
    if (setting.part != "switches" || !setting.equal || setting.value.size() != 8) return false;
    unsigned levels = 0;
    for (char bit : setting.value) {
        if (bit != '0' && bit != '1') return false;
        // The first digit is bit 7: "10000001" gives 81H.
        levels = levels << 1 | static_cast<unsigned>(bit - '0');
    }
    board.setSwitches(static_cast<std::uint8_t>(levels));
    return true;
}

RomImage romNamed(const std::string& text) {
    // The last '@' splits, so a file name containing '@' is kept whole.
    const std::size_t at = text.rfind('@');
    if (at == std::string::npos) return {text, std::nullopt};
    const std::string address = text.substr(at + 1);
    const std::optional<std::uint32_t> value = platform::readNumber(address, 0xFFFF);
    if (!value) {
        throw platform::UsageError("--rom's address takes " + platform::numberRule(0xFFFF) + ", not '" + address + "'");
    }
    return {text.substr(0, at), static_cast<std::uint16_t>(*value)};
}

std::string clockText(std::uint64_t tStates, std::uint64_t clockHz) {
    char text[64];
    (void)std::snprintf(text, sizeof text, "%.6f s at %g MHz", static_cast<double>(tStates) / static_cast<double>(clockHz),
                        static_cast<double>(clockHz) / 1e6);
    // Example: 3072000 T-states at 3072000 Hz give "1.000000 s at 3.072 MHz".
    return text;
}

BoardPlan boardPlanFor(const std::string& board, std::vector<std::string>& expectations,
                       std::vector<std::string>& settings, const std::optional<std::string>& keys) {
    using platform::UsageError;
    // The board is read first, so an unknown board is reported before any panel text.
    BoardPlan plan{boardNamed(board), {}, {}, {}};
    const auto takePanelChecks = [](std::vector<std::string>& texts, std::vector<PanelCheck>& checks) {
        std::vector<std::string> rest;
        for (const std::string& text : texts) {
            if (std::optional<PanelCheck> check = panelCheck(text)) checks.push_back(*check);
            else rest.push_back(text);
        }
        // Panel texts are moved into the plan; the others stay in the caller's vector.
        texts = rest;
    };
    takePanelChecks(expectations, plan.expectations);
    takePanelChecks(settings, plan.settings);
    const auto partIs = [](const char* part, bool is) {
        return [part, is](const PanelCheck& check) { return (check.part == part) == is; };
    };
    const auto expected = std::find_if(plan.expectations.begin(), plan.expectations.end(), partIs("switches", true));
    if (expected != plan.expectations.end()) {
        throw UsageError("--expect " + expected->text + ": switches are set, not expected");
    }
    const auto set = std::find_if(plan.settings.begin(), plan.settings.end(), partIs("switches", false));
    // Checks for and settings of the wrong part are refused.
    if (set != plan.settings.end()) throw UsageError("--set " + set->text + ": only switches are set on the panel");
    if (keys) {
        plan.keys = boards::keyNames(*keys);
        // Each key name must be one of the board's panel keys; the message lists them.
        if (std::optional<std::string> unknown = boards::Board::unknownKey(plan.spec, plan.keys)) {
            std::string known;
            for (const boards::KeySpec& key : plan.spec.panel.keys) known += " " + key.name;
            throw UsageError("--keys: board " + plan.spec.name + " has no key " + *unknown +
                             (known.empty() ? " (it has no keys)" : "; its keys:" + known));
        }
    }
    return plan;
}

void setUpPanel(boards::Board& board, const BoardPlan& plan) {
    const auto refused = std::find_if(plan.settings.begin(), plan.settings.end(),
                                      [&board](const PanelCheck& setting) { return !applyPanelSetting(setting, board); });
    if (refused != plan.settings.end()) {
        throw platform::UsageError("--set " + refused->text + ": switches take eight binary digits, bit 7 first");
    }
    // Keys are pressed after the switches are set.
    board.pressKeys(plan.keys);
}

}  // namespace as85sim
