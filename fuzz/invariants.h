// What must hold for every source, whatever bytes it holds: the run ends
// normally with status 0, the listing is well formed, its error letters add
// up to the count it and the console report, and the hex file carries
// exactly the bytes that the listing shows, in the same order; with the
// object writer on, so do the object file's data records. The fuzz
// target checks every input against these rules, and the test suite replays
// the seed corpus and every input that ever broke one of them.
#pragma once

#include <cstdint>
#include <map>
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

// What every fuzz target shares: a folder of the process's own under the
// temporary folder for the files it writes, and the report of a broken rule,
// which aborts so that libFuzzer (or the replay) stops at the input.
const std::string& workFolder();
[[noreturn]] void fail(const char* target, const std::string& what);

// A small program's listing, assembled once into a folder of its own:
// a call, a loop, ports, labels, a table and a start after .END, for the
// targets that drive the simulator. Returns the listing's path.
const std::string& smallProgramListing();

// The bytes a listing's body shows, by address (columns 3-6 the address,
// 8-9, 11-12 and 14-15 the bytes from there on).
std::map<std::uint16_t, std::uint8_t> listedBytes(std::string_view listing);

}  // namespace as85fuzz
