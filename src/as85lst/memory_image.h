// The bytes of a listing placed at their addresses, for a loader: every
// byte must have one absolute address, or the listing is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "as85lst/listing_reader.h"

namespace as85lst {

struct PlacedByte {
    std::uint16_t address = 0;
    std::uint8_t value = 0;
    std::size_t fileLine = 0;  // the listing line that shows it
};

struct MemoryImage {
    std::vector<PlacedByte> bytes;      // in address order
    std::vector<std::string> refusals;  // why the bytes cannot be loaded, each with its place; empty when they can
};

// What becomes of a listing whose trailer counts errors: refused, saying
// that the command line's --force loads it anyway; refused where no such
// option is (the page); or loaded.
enum class CountedErrors { RefuseOrForce, Refuse, Allow };

// Refuses bytes in the relocatable section, words marked relocatable or
// external, a second byte at an address already used, and a listing whose
// trailer counts errors as errors says.
MemoryImage placeBytes(const Listing& listing, CountedErrors errors);

// An address as the listing shows it: four upper-case hex digits.
std::string hexWord(std::uint16_t value);

}  // namespace as85lst
