/*
 * Lays a listing's bytes into a table of one optional cell per address and collects every reason
 * the result cannot be loaded, rather than stopping at the first; the caller decides what a
 * non-empty refusals list means. Bytes come out in address order because the table is scanned
 * upward from 0000 at the end.
 */
#include "as85lst/memory_image.h"

#include <optional>

#include "output/listing.h"

namespace as85lst {

namespace {

constexpr std::size_t AddressSpace = 0x10000;

}  // namespace

std::string hexWord(std::uint16_t value) {
    char digits[4];
    // formatHexWord fills exactly four characters, so the string is built with that length.
    output::formatHexWord(value, digits);
    return std::string(digits, sizeof digits);
}

MemoryImage placeBytes(const Listing& listing, CountedErrors errors) {
    MemoryImage image;
    // One cell per address; the first line to fill a cell keeps it.
    std::vector<std::optional<PlacedByte>> memory(AddressSpace);
    for (const BodyLine& line : listing.lines) {
        if (line.bytes.empty()) continue;
        const std::string at = where(listing, line.fileLine);
        if (line.sectionMark) {
            image.refusals.push_back(at + "bytes at relocatable address " + hexWord(*line.address) +
                                     " ('\"' in column 7): where the relocatable section goes is decided "
                                     "when the program is linked, which the listing does not tell");
        }
        if (line.relocMark) {
            image.refusals.push_back(at + "a word marked relocatable or external ('\"' in column 16): its value "
                                          "is fixed only when the program is linked, which the listing does not tell");
        }
        // Relocatable addresses are offsets in a section of their own: they
        // cannot collide with absolute ones.
        if (line.sectionMark) continue;
        // A line that lands on several used cells reports only its first.
        bool overlapReported = false;
        for (std::size_t i = 0; i < line.bytes.size(); ++i) {
            // The counter wraps from FFFF to 0000 without a word.
            auto address = static_cast<std::uint16_t>((*line.address + i) % AddressSpace);
            std::optional<PlacedByte>& cell = memory[address];
            if (cell && !overlapReported) {
                image.refusals.push_back(at + "a second byte at " + hexWord(address) + ", already placed by line " +
                                         std::to_string(cell->fileLine) +
                                         ": the location counter was set back over earlier code");
                overlapReported = true;
            }
            // An overlapping byte is reported but never replaces the earlier one.
            if (!cell) cell = PlacedByte{address, line.bytes[i], line.fileLine};
        }
    }
    if (listing.errorCount != 0 && errors != CountedErrors::Allow) {
        // Points at the trailer line that states the count.
        image.refusals.push_back(where(listing, listing.countFileLine) + "the listing counts " +
                                 std::to_string(listing.errorCount) +
                                 " line(s) with an error letter: correct the source and assemble it again" +
                                 (errors == CountedErrors::RefuseOrForce ? ", or pass --force" : ""));
    }
    // Scanning the table from 0000 upward gives the bytes in address order.
    for (const std::optional<PlacedByte>& cell : memory) {
        if (cell) image.bytes.push_back(*cell);
    }
    return image;
}

}  // namespace as85lst
