#include "as85sim/board_run.h"

#include <algorithm>
#include <chrono>

#include "as85sim/numbers.h"
#include "as85sim/rom_image.h"
#include "boards/board_file.h"
#include "platform/files.h"
#include "platform/terminal.h"

namespace as85sim {

namespace {

std::string folderOf(const std::string& file) {
    const std::size_t slash = file.find_last_of("/\\");
    return slash == std::string::npos ? "" : file.substr(0, slash + 1);
}

ProgramImage loadRom(const std::string& file, std::uint16_t binaryAt, bool atGiven) {
    return romImage(platform::readWholeOrFail(file), file, binaryAt, atGiven);
}

}  // namespace

boards::BoardSpec boardNamed(const std::string& nameOrFile) {
    const std::string_view builtin = boards::builtinBoardText(nameOrFile);
    try {
        if (!builtin.empty()) return boards::readBoardFile(builtin, nameOrFile);
        return boards::readBoardFile(platform::readWholeOrFail(nameOrFile), nameOrFile);
    } catch (const boards::BoardFileError& error) {
        throw LoadError(error.what());
    }
}

ProgramImage boardMemory(const boards::BoardSpec& spec, const std::string& boardFile, const std::vector<RomImage>& roms,
                         const std::optional<ProgramImage>& program) {
    ProgramImage image = program.value_or(ProgramImage{});
    image.memory = boards::Board::emptyMemory(spec);
    image.loaded.reset();
    for (const boards::MemoryRange& range : spec.rom) {
        if (!range.image.empty()) lay(image, loadRom(folderOf(boardFile) + range.image, range.imageAt, false));
    }
    if (roms.empty()) {
        const std::span<const std::uint8_t> builtin = boards::builtinBoardRom(boardFile);
        std::copy(builtin.begin(), builtin.end(), image.memory.begin());
    }
    for (const RomImage& rom : roms) {
        const ProgramImage loaded = loadRom(rom.file, rom.at.value_or(0), rom.at.has_value());
        refuseOutsideRom(loaded, rom.file, spec);
        lay(image, loaded);
    }
    if (program) lay(image, *program);
    return image;
}

void HostConsole::put(std::uint8_t character) {
    out_.put(static_cast<char>(character));
    out_.flush();
    midLine_ = character != '\n';
}

std::optional<std::uint8_t> HostConsole::get() {
    const int c = in_.get();
    if (c == std::char_traits<char>::eof()) return std::nullopt;
    return c == '\n' ? std::uint8_t{'\r'} : static_cast<std::uint8_t>(c);
}

std::optional<sim::Ending> runAtTheKeyboard(sim::Session& session, boards::Board& board, std::uint64_t maxCycles) {
    platform::RawKeyboard keyboard;
    const std::uint64_t slice = std::max<std::uint64_t>(1, board.tStates(0.01));
    const std::uint64_t startTStates = session.machine.tStates;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        const std::uint64_t now = session.machine.tStates;
        if (now >= maxCycles) return sim::Ending::Budget;
        const sim::Ending ending = session.run(std::min(slice, maxCycles - now));
        if (ending != sim::Ending::Budget) return ending;
        // Wait for the wall clock to catch up with the board's, or for a key.
        for (;;) {
            const double ahead = board.seconds(session.machine.tStates - startTStates) -
                                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const std::optional<unsigned char> key = keyboard.key(ahead > 0 ? static_cast<int>(ahead * 1000) : 0);
            if (!key) break;
            if (*key == LeaveKey) return std::nullopt;
            board.type(*key);
        }
    }
}

std::optional<PanelCheck> panelCheck(const std::string& text) {
    for (const char* part : {"display", "leds", "switches"}) {
        const std::string name = part;
        if (text.rfind(name, 0) != 0) continue;
        const std::string rest = text.substr(name.size());
        PanelCheck check{text, name, true, ""};
        if (rest.rfind("!=", 0) == 0) {
            check.equal = false;
            check.value = rest.substr(2);
        } else if (rest.rfind("==", 0) == 0) {
            check.value = rest.substr(2);
        } else if (rest.rfind('=', 0) == 0) {
            check.value = rest.substr(1);
        } else {
            continue;
        }
        return check;
    }
    return std::nullopt;
}

std::string failedPanelCheck(const PanelCheck& check, const boards::Board& board) {
    const std::string found = check.part == "display" ? board.display() : board.leds();
    if ((found == check.value) == check.equal) return "";
    return "expected " + check.text + ", found \"" + found + "\"";
}

bool applyPanelSetting(const PanelCheck& setting, boards::Board& board) {
    if (setting.part != "switches" || !setting.equal || setting.value.size() != 8) return false;
    unsigned levels = 0;
    for (char bit : setting.value) {
        if (bit != '0' && bit != '1') return false;
        levels = levels << 1 | static_cast<unsigned>(bit - '0');
    }
    board.setSwitches(static_cast<std::uint8_t>(levels));
    return true;
}

}  // namespace as85sim
