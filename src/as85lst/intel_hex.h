// Intel HEX, the form in which monitors, EPROM programmers and emulators
// take a program with its addresses: written for the placed bytes of a
// listing, and read back by the simulator and the page.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "as85lst/memory_image.h"

namespace as85lst {

// Data records of at most 16 bytes, each a run of consecutive addresses, in
// address order, then the end-of-file record; every line ends with CR LF.
// bytes must be in strictly increasing address order. A start is written as
// a start address record (type 03, segment 0000) before the end record: the
// original 8-bit format kept it in the end record's address field, which
// today's readers expect to be zero (and warn about otherwise).
std::string intelHex(const std::vector<PlacedByte>& bytes, std::optional<std::uint16_t> start = std::nullopt);

// The listing's bytes for an Intel HEX file, with placeBytes's refusals and
// one more: the file carries the start, so an operand of .END whose value
// the listing does not give is refused rather than left out.
MemoryImage intelHexImage(const Listing& listing, CountedErrors errors);

struct IntelHexImage {
    std::vector<PlacedByte> bytes;  // in the order of the file; fileLine is the record's line
    std::optional<std::uint16_t> start;
};

// The file is not Intel HEX the simulator can load; what() is the whole
// message, with the file's name and the line.
class NotIntelHex : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// record -> ':' count address type data checksum, hex pairs in either case;
// blanks and a CR at the end of a line are ignored, as are empty lines.
// Data records (00) at their addresses, moved by extended segment (02) or
// linear (04) address records but kept below 10000H; no address filled
// twice (records that overlap are refused, as two bytes at one address of a
// listing are). The start comes from a start address record (03 or 05), or
// else from a non-zero address field of the end-of-file record (01), which
// must end the file.
IntelHexImage readIntelHex(std::string_view content, const std::string& name);

}  // namespace as85lst
