// The panel's parts as a user sees them: the seven-segment digits as
// characters, and the timing of scripted key presses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/cpu.h"

namespace boards {

// A display byte's bits from bit 0: segments e, f, g, dp, a, b, c, d; 1 lit.
inline constexpr sim::Byte SegmentPoint = 0x08;

// The segments by bit, from bit 0: e, f, g, the point (p), a, b, c, d.
inline constexpr char SegmentNames[] = "efgpabcd";

// The names of a digit's lit segments, from bit 0: "fgbc" for a 4 (66H).
std::string litSegments(sim::Byte segments);

// The character a digit shows (its point aside): 0-9, A b C c d E F H h L
// n o P r U u - _ and blank; '?' for any other pattern.
char digitCharacter(sim::Byte segments);

// The segments of a character digitCharacter knows; nullopt for others.
std::optional<sim::Byte> segmentsOf(char character);

// Scripted keys, in simulated time: the first goes down 100 ms after the
// start, each is held 20 ms, and the next goes down 60 ms after the last
// came up.
struct KeyTiming {
    static constexpr std::uint64_t FirstMs = 100;
    static constexpr std::uint64_t HeldMs = 20;
    static constexpr std::uint64_t GapMs = 60;
};

// The moments key number `index` of a script goes down and comes up, in
// T-states of a clock of clockHz.
struct KeyPress {
    std::uint64_t down;
    std::uint64_t up;
};
KeyPress keyPressTimes(std::size_t index, std::uint64_t clockHz);

// "0 1 EXEC" -> {"0", "1", "EXEC"}: names split at blanks, in upper case.
std::vector<std::string> keyNames(const std::string& script);

}  // namespace boards
