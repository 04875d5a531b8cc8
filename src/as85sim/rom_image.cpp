/*
 * Decides whether a ROM file holds Intel HEX or a binary image, checks that its loaded bytes lie
 * in given address ranges, and lays one image over another. romImage tries Intel HEX first and
 * falls back to a binary image only for a file not named as HEX. refuseOutside and lay both go by
 * the loaded bitset that the loaders fill.
 */
#include "as85sim/rom_image.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "as85sim/numbers.h"

namespace as85sim {

namespace {

// True only when the text after the last dot, lower-cased, is hex or ihx and that dot is in the
// file's own name: "dir.hex/rom" has a slash after its last dot and gives false.
bool namedIntelHex(const std::string& file) {
    const std::size_t dot = file.find_last_of('.');
    if (dot == std::string::npos || file.find_first_of("/\\", dot) != std::string::npos) return false;
    std::string suffix = file.substr(dot + 1);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
    return suffix == "hex" || suffix == "ihx";
}

}  // namespace

ProgramImage romImage(std::string_view content, const std::string& name, std::uint16_t binaryAt, bool atGiven) {
    std::optional<ProgramImage> hex;
    if (namedIntelHex(name)) {
        hex = loadIntelHex(content, name);  // its faults are the file's, never a binary's bytes
    } else {
        try {
            hex = loadIntelHex(content, name);
        } catch (const LoadError&) {
            // Content that fails as Intel HEX is read as raw bytes from binaryAt, while content
            // that passes is taken as HEX whatever its name.
            return loadBinary(content, name, binaryAt);
        }
    }
    // This is checked only once the content has read as Intel HEX, so @ADDR together with a binary
    // image passes.
    if (atGiven) {
        throw LoadError(name + ": Intel HEX places its bytes at their own addresses; @ADDR is for a binary image");
    }
    return *hex;
}

void refuseOutside(const ProgramImage& rom, const std::string& name, std::span<const boards::MemoryRange> ranges,
                   const std::string& rangesName) {
    // A 32-bit counter lets the loop stop after FFFFH, where a 16-bit one would wrap to 0000H and
    // stay below MemorySize for ever.
    for (std::uint32_t address = 0; address < MemorySize; ++address) {
        if (!rom.loaded[address]) continue;
        const bool inRange = std::any_of(ranges.begin(), ranges.end(), [address](const boards::MemoryRange& range) {
            // Both bounds of a range are inclusive: a range 0000H-07FFH holds 07FFH.
            return address >= range.first && address <= range.last;
        });
        if (!inRange) {
            std::string message = name + ": a byte at " + hex4(static_cast<std::uint16_t>(address));
            message += "H lies outside " + rangesName;
            throw LoadError(message);
        }
    }
}

void refuseOutsideRom(const ProgramImage& rom, const std::string& name, const boards::BoardSpec& spec) {
    refuseOutside(rom, name, spec.rom, "the ROM of board " + spec.name);
}

void lay(ProgramImage& into, const ProgramImage& from) {
    for (std::size_t address = 0; address < MemorySize; ++address) {
        if (from.loaded[address]) into.memory[address] = from.memory[address];
    }
    // Addresses that from does not load keep into's bytes, and the loaded sets are merged so that
    // into counts from's addresses too.
    into.loaded |= from.loaded;
}

}  // namespace as85sim
