// The hex file: every byte of pass 2 as two digits, sixteen to a line, in the
// order the listing lines carry them. It has no addresses, so the pairs of
// one listing line run on into the next without regard to where they stand.
#include <cstddef>

#include "output/output_state.h"
#include "output/listing.h"
#include "platform/output_file.h"

namespace output {

namespace {

constexpr int HexPairsPerLine = 16;

platform::OutputFile hexFile;  // the hex file, while hexOn
int hexPairCount = 0;          // digit pairs on the unfinished line, 0 to 15

}  // namespace

void resetHexFile() {
    hexPairCount = 0;
}

void createHexFile(const char* name) {
    platform::createOutputFile(hexFile, name);
}

void appendHexPairs(const char* fields) {
    // Three pairs can end at most one hex line: room for all is taken at once.
    char* const start = platform::outputSpace(hexFile, 3 * 2 + 2);
    char* out = start;
    for (int position = 1; position <= 3; ++position) {
        const char* pair = fields + ByteFieldColumn[position];
        if (pair[0] != ' ') {
            out[0] = pair[0];
            out[1] = pair[1];
            out += 2;
            ++hexPairCount;
        }
        if (hexPairCount == HexPairsPerLine) {
            out[0] = '\r';
            out[1] = '\n';
            out += 2;
            hexPairCount = 0;
        }
    }
    hexFile.used += static_cast<std::size_t>(out - start);
}

void closeHexFile() {
    if (hexPairCount > 0) {
        platform::writeLineEnd(hexFile);
        hexPairCount = 0;
    }
    platform::closeOutputFile(hexFile);
}

void abandonHexFile() {
    platform::abandonOutputFile(hexFile);
    hexPairCount = 0;
}

}  // namespace output
