// A ROM image a user owns, as --rom, a board file and the page's ROM input
// take it: its bytes and where they go, checked against the board's ROM
// ranges. The front end reads the file; this decides what its content is.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "as85sim/program_image.h"
#include "boards/board_description.h"

namespace as85sim {

// A ROM image's bytes: Intel HEX when the file is named so (.hex or .ihx,
// in any case; its faults are refused) or, whatever its name, when the
// whole of it reads as Intel HEX; any other content is a binary image
// from binaryAt on (a binary whose first instruction is LDA, 3AH, starts
// with Intel HEX's colon). atGiven: the user placed the image at an
// address, which Intel HEX refuses, its records holding their own.
ProgramImage romImage(std::string_view content, const std::string& name, std::uint16_t binaryAt, bool atGiven);

// Throws LoadError naming the first byte of the image that lies in none of
// the ranges, which `ranges` names in the message ("its ROM, 0000H-07FFH").
void refuseOutside(const ProgramImage& rom, const std::string& name, std::span<const boards::MemoryRange> ranges,
                   const std::string& rangesName);
// --rom's image and the page's: in any of the board's ROM ranges.
void refuseOutsideRom(const ProgramImage& rom, const std::string& name, const boards::BoardSpec& spec);

// Lays from's bytes over into's.
void lay(ProgramImage& into, const ProgramImage& from);

}  // namespace as85sim
