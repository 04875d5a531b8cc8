/*
 * Builds a ProgramImage from an as85 listing, an Intel HEX file or raw bytes. Each loader turns
 * its reader's failure into a LoadError and passes every byte through place(), which fills memory,
 * marks the address as loaded and keeps the lowest address seen. A listing also adds where its
 * statements begin, its absolute symbols, its labels and its start, or the reason it has none.
 */
#include "as85sim/program_image.h"

#include <algorithm>

#include "as85lst/intel_hex.h"
#include "as85lst/listing_reader.h"
#include "as85sim/numbers.h"
#include "as85lst/memory_image.h"

namespace as85sim {

namespace {

// A later byte at an address overwrites an earlier one, and the first byte placed sets lowest,
// since lowest starts empty.
void place(ProgramImage& image, std::uint16_t address, std::uint8_t value) {
    image.memory[address] = value;
    image.loaded.set(address);
    if (!image.lowest || address < *image.lowest) image.lowest = address;
}

}  // namespace

ProgramImage loadListing(std::string_view content, const std::string& name, bool allowErrors) {
    as85lst::Listing listing;
    try {
        listing = as85lst::readListing(content, name);
    } catch (const as85lst::NotAListing& error) {
        throw LoadError(error.what());
    }
    // With allowErrors the Allow mode is used, so a listing that counts errors is still placed;
    // without it placeBytes applies its refusing rule.
    const auto errors = allowErrors ? as85lst::CountedErrors::Allow : as85lst::CountedErrors::RefuseOrForce;
    as85lst::MemoryImage placed = as85lst::placeBytes(listing, errors);
    // All refusals go out together in one LoadError, one per line, so the user sees each of them
    // and not only the first.
    if (!placed.refusals.empty()) {
        std::string message;
        for (const std::string& refusal : placed.refusals) {
            if (!message.empty()) message += '\n';
            message += refusal;
        }
        throw LoadError(message);
    }
    ProgramImage image;
    for (const as85lst::PlacedByte& byte : placed.bytes) place(image, byte.address, byte.value);
    for (const as85lst::BodyLine& line : listing.lines) {
        // Continuation lines are skipped, so each statement with bytes adds only its first
        // address.
        if (!line.bytes.empty() && !line.continuation()) image.statements.insert(*line.address);
    }
    // Only absolute values are addresses a user may name.
    for (const as85lst::Symbol& symbol : listing.symbols) {
        if (symbol.value && symbol.kind == ' ') image.symbols.emplace(symbol.name, *symbol.value);
    }
    image.labels = as85lst::addressLabels(listing);
    image.start = listing.start.address;
    image.startUnreadable = listing.start.unreadable;
    return image;
}

ProgramImage loadIntelHex(std::string_view content, const std::string& name) {
    as85lst::IntelHexImage read;
    try {
        read = as85lst::readIntelHex(content, name);
    } catch (const as85lst::NotIntelHex& error) {
        throw LoadError(error.what());
    }
    ProgramImage image;
    for (const as85lst::PlacedByte& byte : read.bytes) place(image, byte.address, byte.value);
    image.start = read.start;
    return image;
}

ProgramImage loadBinary(std::string_view content, const std::string& name, std::uint16_t at) {
    // The sum is a size_t and cannot wrap at 16 bits: 10 bytes at FFF8H reach 10002H and are
    // refused, while 8 bytes end at FFFFH, make exactly 10000H and pass.
    if (at + content.size() > MemorySize) {
        throw LoadError(name + ": " + std::to_string(content.size()) + " bytes loaded at " + hex4(at) +
                        "H run past FFFFH");
    }
    ProgramImage image;
    for (std::size_t i = 0; i < content.size(); ++i) {
        // The check above keeps at + i at or below FFFFH, so this cast never wraps.
        place(image, static_cast<std::uint16_t>(at + i), static_cast<std::uint8_t>(content[i]));
    }
    return image;
}

}  // namespace as85sim
