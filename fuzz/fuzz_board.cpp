// libFuzzer entry for board files: a teacher's own kit is user input. The
// text is read as a board file; it must be refused with the file's name
// and a line, or accepted, built around a session and run for a bounded
// time with a few scripted keys and serial characters, without a sanitizer
// finding, a hang or an allocation without bound.
//
// Input layout: the board file's text up to the first NUL byte (all of it
// when there is none). After the NUL: byte 0 how the board runs (bit 0
// --tty, bits 3-1 the number of keys pressed, bits 6-4 the number of
// characters typed), byte 1 which keys, bytes 2-8 the characters, and the
// rest the program, laid from 0000H over the board's memory and written
// beside the board file as image.bin (and image.hex), for a board file
// that loads an image.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "as85sim/board_run.h"
#include "as85sim/program_image.h"
#include "boards/board.h"
#include "boards/board_file.h"
#include "boards/panel.h"
#include "invariants.h"
#include "platform/files.h"
#include "sim/session.h"

namespace {

using as85fuzz::fail;

constexpr const char* Target = "board";
constexpr std::size_t TypedAtMost = 7;
// A run ends by itself once the scripted input is in and the board has
// been quiet this long, or at the budget, whichever comes first.
constexpr double QuietSeconds = 0.01;
constexpr std::uint64_t Budget = 1'000'000;
constexpr std::uint64_t Slices = 8;
// The longest step the machine takes: an instruction or an interrupt's
// CALL, 18 T-states.
constexpr std::uint64_t LongestStep = 18;

void write(const std::string& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The console the board's serial line talks to: the input's characters,
// then the end of input; what the program sends is counted, not kept.
class ScriptedConsole final : public boards::Console {
public:
    explicit ScriptedConsole(std::string_view typed) : typed_(typed) {}
    void put(std::uint8_t) override { ++received; }
    std::optional<std::uint8_t> get() override {
        if (next_ >= typed_.size()) return std::nullopt;
        return static_cast<std::uint8_t>(typed_[next_++]);
    }
    std::size_t received = 0;

private:
    std::string_view typed_;
    std::size_t next_ = 0;
};

// The reader's refusal names the file and the line, then says what is wrong.
void checkRefusal(const std::string& message, const std::string& file) {
    if (message.rfind(file + ":", 0) != 0) fail(Target, "a refusal without the file's name: " + message);
    // "LINE: why": digits, a colon, a blank and at least one character.
    const std::string rest = message.substr(file.size() + 1);
    const std::size_t digits = rest.find_first_not_of("0123456789");
    const bool withLine = digits != 0 && digits != std::string::npos && rest.compare(digits, 2, ": ") == 0 &&
                          rest.size() > digits + 2;
    if (!withLine) fail(Target, "a refusal without a line: " + message);
}

// An image's refusal names the image, which lies beside the board file: a
// fault in its contents starts with the name, a file that cannot be opened
// reads "cannot open NAME: why".
void checkImageRefusal(const std::string& message, const std::string& folder) {
    if (message.rfind(folder + "/", 0) != 0 && message.rfind("cannot open " + folder + "/", 0) != 0)
        fail(Target, "an image's refusal without its name: " + message);
}

void checkPanel(const boards::Board& board) {
    static constexpr std::string_view Shown = "0123456789AbCcdEFHhLnoPrUu-_ ?.";
    const std::string display = board.display();
    if (display.find_first_not_of(Shown) != std::string::npos) fail(Target, "the display shows '" + display + "'");
    if (!board.hasLeds()) return;
    const std::string leds = board.leds();
    if (leds.size() != 8 || leds.find_first_not_of("01") != std::string::npos) fail(Target, "the LEDs read '" + leds + "'");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view text = input.substr(0, nul);
    const std::string_view tail = nul == std::string_view::npos ? std::string_view{} : input.substr(nul + 1);
    const auto tailByte = [tail](std::size_t i) { return i < tail.size() ? static_cast<std::uint8_t>(tail[i]) : 0u; };
    const bool tty = (tailByte(0) & 1) != 0;
    const std::size_t keyCount = (tailByte(0) >> 1) & 7;
    const std::size_t typedCount = std::min<std::size_t>((tailByte(0) >> 4) & 7, TypedAtMost);
    const std::string_view typed = tail.substr(std::min<std::size_t>(2, tail.size())).substr(0, typedCount);
    const std::string_view program = tail.size() > 2 + TypedAtMost ? tail.substr(2 + TypedAtMost) : std::string_view{};

    const std::string folder = as85fuzz::workFolder() + "/board";
    std::filesystem::create_directories(folder);
    const std::string boardFile = folder + "/board.toml";
    write(boardFile, text);
    write(folder + "/image.bin", program);
    write(folder + "/image.hex", program);

    boards::BoardSpec spec;
    try {
        spec = boards::readBoardFile(text, boardFile);
    } catch (const boards::BoardFileError& error) {
        checkRefusal(error.what(), boardFile);
        return 0;
    }
    std::optional<as85sim::ProgramImage> code;
    if (!program.empty()) code = as85sim::loadBinary(program.substr(0, 0x10000), "program", 0);
    as85sim::ProgramImage image;
    try {
        image = as85sim::boardMemory(spec, boardFile, {}, code);
    } catch (const as85sim::LoadError& error) {
        checkImageRefusal(error.what(), folder);
        return 0;
    } catch (const platform::FileException& error) {
        checkImageRefusal(error.what(), folder);
        return 0;
    }

    sim::Session session(spec.model);
    session.load(image.memory, 0);
    std::optional<boards::Board> board;
    try {
        board.emplace(spec, session, tty);
    } catch (const boards::BoardError& error) {
        fail(Target, std::string("a board file read without a refusal does not build: ") + error.what());
    }
    ScriptedConsole console(typed);
    board->setConsole(&console);
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < keyCount && !spec.panel.keys.empty(); ++i) {
        const std::size_t pick = (tailByte(1) + i * 7) % spec.panel.keys.size();
        keys.push_back(spec.panel.keys[pick].name);
    }
    board->pressKeys(keys);
    board->endWhenIdle(board->tStates(QuietSeconds));

    for (std::uint64_t slice = 0; slice < Slices; ++slice) {
        const std::uint64_t before = session.machine.tStates;
        const sim::Ending ending = session.run(Budget / Slices);
        const std::uint64_t after = session.machine.tStates;
        if (after < before) fail(Target, "time went backwards");
        if (after > before + Budget / Slices + LongestStep) fail(Target, "a run went past its budget");
        checkPanel(*board);
        if (ending == sim::Ending::Budget) continue;
        if (ending != sim::Ending::Idle && ending != sim::Ending::Halted) fail(Target, "a board's run ended otherwise than quiet, halted or spent");
        break;
    }
    return 0;
}
