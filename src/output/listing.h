// The listing file: the line being built with its one error letter, the
// error count, and the files' creation and closing between and after the
// passes. The hex file is fed from here, one listing line at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "output/listing_layout.h"
#include "platform/output_file.h"
#include "types/types.h"

namespace output {

// The listing line is kept as the image of its first 16 columns
// (listing_layout.h), so that the fields are written where they will be
// printed.
void resetListingLine();

// Records the letter unless the line already has one; counts the line once.
void setError(char letter);

// Between the passes: error count 0, and the listing and hex files created.
void openOutputs(bool listing, bool hex);

// Writes the listing line with this source text (up to its NUL) and passes
// the line's bytes on to the hex file.
void writeListingLine(const char* text);

// A line of its own, such as a line of the symbol listing.
void writeListingText(const char* text, std::size_t length);

// Writes the trailer, closes both files and returns the error count.
std::uint64_t closeOutputs();

// The count line that ends both the listing and the console output:
// " No errors." or the count right-aligned in ErrorCountWidth columns and
// " errors.".
void writeErrorSummary(platform::OutputFile& file, std::uint64_t errors);

// Closes whatever is open without writing more: the cleanup after a fatal
// failure, so that the next run starts from a known state.
void abandonOutputs();

// Hexadecimal text: upper case, high digit first. Every byte of pass 2 and
// every address goes through here, so a byte's two digits come from a table
// and the operations are inline.
inline constexpr char HexDigits[17] = "0123456789ABCDEF";

struct HexPair {
    char high;
    char low;
};

inline constexpr std::array<HexPair, 256> HexPairs = [] {
    std::array<HexPair, 256> pairs{};
    for (std::size_t b = 0; b < 256; ++b) pairs[b] = HexPair{HexDigits[b >> 4], HexDigits[b & 0xF]};
    return pairs;
}();

inline void formatHexByte(Byte value, char* array, std::size_t index) {
    array[index] = HexPairs[value].high;
    array[index + 1] = HexPairs[value].low;
}

inline void formatHexWord(Word value, char* array) {
    formatHexByte(static_cast<Byte>(value >> 8), array, 0);
    formatHexByte(static_cast<Byte>(value & 0xFF), array, 2);
}

// For tests and the listing's own writer: the 16 field columns of the line
// being built, and the letter count so far.
const char* listingFields();
std::uint64_t errorCount();

}  // namespace output
