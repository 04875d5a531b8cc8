// What must hold for every source, whatever bytes it holds: the run ends
// normally with status 0, the listing is well formed, its error letters add
// up to the count it and the console report, and the hex file carries
// exactly the bytes that the listing shows, in the same order; with the
// object writer on, so do the object file's data records. The fuzz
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
    std::string object;  // only from a run with the object writer on
    bool listingExists = false;
    bool hexExists = false;
    bool objectExists = false;
};

// Writes the bytes to folder/F.ASM, assembles it in-process with the console
// captured, and collects what the run wrote. withObject runs the variant with
// the object writer switched on, which must change neither the console nor
// the listing nor the hex file.
Outcome assembleBytes(std::string_view source, const std::string& folder, bool withObject = false);

// Empty when every rule holds; otherwise what broke, for the report.
std::string checkInvariants(const Outcome& outcome);

// For a run with the object writer on: every record's checksum holds, the
// file runs from a header record to an end record, relocation records follow
// data records and point into them, and the data records carry exactly the
// bytes of the hex file, in order.
std::string checkObjectFile(const Outcome& outcome);

}  // namespace as85fuzz
