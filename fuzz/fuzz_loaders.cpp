// libFuzzer entry for what as85sim reads: the first byte picks a listing
// (bit 3: errors allowed), Intel HEX, a binary image at the address in bytes
// 1-2, a CP/M .COM file, or the little languages of the command line
// (--set, --expect, --break, --dump, one a line). The rest is the file or
// the text. Rules: whatever a loader accepts, written back as Intel HEX and
// read again, gives the same memory and start; a binary image lies where it
// was put; a setting, read as an expectation, holds once applied; and the
// program's run with those options ends with one of its exit statuses,
// with a message whenever it refuses the command line.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "as85lst/intel_hex.h"
#include "as85sim/checks.h"
#include "as85sim/command_line.h"
#include "as85sim/program_image.h"
#include "invariants.h"

namespace {

constexpr const char* Target = "loaders";

// Intel HEX of every byte the image holds that is not 00 (unfilled memory
// reads 00, so the memory read back must be the same), and its start.
void roundTrip(const as85sim::ProgramImage& image) {
    std::vector<as85lst::PlacedByte> bytes;
    for (std::size_t a = 0; a < as85sim::MemorySize; ++a) {
        if (image.memory[a] != 0) bytes.push_back({static_cast<std::uint16_t>(a), image.memory[a], 0});
    }
    const std::string hex = as85lst::intelHex(bytes, image.start);
    as85sim::ProgramImage back;
    try {
        back = as85sim::loadIntelHex(hex, "back.ihx");
    } catch (const as85sim::LoadError& error) {
        as85fuzz::fail(Target, std::string("its own Intel HEX refused: ") + error.what());
    }
    if (back.memory != image.memory) as85fuzz::fail(Target, "the Intel HEX written back holds other bytes");
    if (back.start != image.start) as85fuzz::fail(Target, "the Intel HEX written back has another start");
}

as85sim::Symbols smallProgramSymbols() {
    const std::string& path = as85fuzz::smallProgramListing();
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return as85sim::loadListing(content.str(), path, false).symbols;
}

// The checks' view of a machine that is only a table: what was written
// is read back.
struct TableState {
    std::map<std::string, std::uint64_t> values;
    static std::string key(const as85sim::Target& target, std::uint16_t offset) {
        if (target.kind != as85sim::Quantity::Memory) return target.name;
        return std::to_string(static_cast<std::uint16_t>(target.address + offset));
    }
    as85sim::CheckedState view() {
        return {[this](const as85sim::Target& t, std::uint16_t offset) { return values[key(t, offset)]; },
                [this](const as85sim::Target& t, std::uint16_t offset, std::uint64_t value) {
                    values[key(t, offset)] = value;
                }};
    }
};

void checkLanguages(std::string_view text) {
    static const as85sim::Symbols symbols = smallProgramSymbols();
    std::vector<std::string> fields;
    for (std::size_t start = 0; fields.size() < 4; ) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        fields.emplace_back(text.substr(start, end - start));
        if (end == text.size()) break;
        start = end + 1;
    }
    fields.resize(4);

    try {
        const as85sim::Check setting = as85sim::parseSetting(fields[0], symbols);
        const as85sim::Check expectation = as85sim::parseExpectation(fields[0], symbols);
        TableState state;
        as85sim::applySetting(setting, state.view());
        const std::string failed = as85sim::failedExpectation(expectation, state.view());
        if (!failed.empty()) as85fuzz::fail(Target, "the setting " + fields[0] + " then " + failed);
    } catch (const as85sim::CheckError&) {
    }

    std::vector<std::string> args = {"--max-cycles", "5000"};
    const char* const Options[] = {"--set", "--expect", "--break", "--dump"};
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].empty()) continue;
        args.emplace_back(Options[i]);
        args.push_back(fields[i]);
    }
    args.push_back(as85fuzz::smallProgramListing());
    std::istringstream in;
    std::ostringstream out, err;
    const int status = as85sim::run(args, in, out, err);
    if (status < as85sim::ExitOk || status > as85sim::ExitCycleLimit) {
        as85fuzz::fail(Target, "exit status " + std::to_string(status));
    }
    if (status == as85sim::ExitFailure && err.str().empty()) as85fuzz::fail(Target, "refused without a message");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::string_view content(reinterpret_cast<const char*>(data + 3), size - 3);
    try {
        switch (data[0] % 5) {
            case 0: roundTrip(as85sim::loadListing(content, "f.lst", (data[0] & 8) != 0)); break;
            case 1: roundTrip(as85sim::loadIntelHex(content, "f.ihx")); break;
            case 2:
            case 3: {
                const auto at = static_cast<std::uint16_t>(data[0] % 5 == 3 ? 0x0100 : data[1] << 8 | data[2]);
                const as85sim::ProgramImage image = as85sim::loadBinary(content, "f.bin", at);
                for (std::size_t i = 0; i < content.size(); ++i) {
                    if (image.memory[at + i] != static_cast<std::uint8_t>(content[i])) {
                        as85fuzz::fail(Target, "a binary byte not where it was put");
                    }
                }
                roundTrip(image);
                break;
            }
            default: checkLanguages(content);
        }
    } catch (const as85sim::LoadError&) {
    }
    return 0;
}
