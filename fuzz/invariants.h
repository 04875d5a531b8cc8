// What must hold for every source, whatever bytes it holds: the run ends
// normally with status 0, the listing is well formed, its error letters add
// up to the count it and the console report, and the hex file carries
// exactly the bytes that the listing shows, in the same order. The fuzz
// target checks every input against these rules, and the test suite replays
// the seed corpus and every input that ever broke one of them.
#pragma once

#include <string>
#include <string_view>

namespace as85fuzz {

struct Outcome {
    int status = -1;
    std::string console;
    std::string listing;
    std::string hex;
    bool listingExists = false;
    bool hexExists = false;
};

// Writes the bytes to folder/F.ASM, assembles it in-process with the console
// captured, and collects what the run wrote.
Outcome assembleBytes(std::string_view source, const std::string& folder);

// Empty when every rule holds; otherwise what broke, for the report.
std::string checkInvariants(const Outcome& outcome);

}  // namespace as85fuzz
