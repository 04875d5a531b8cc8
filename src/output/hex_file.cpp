// The hex file: every byte of pass 2 as two digits, sixteen to a line, in the
// order the listing lines carry them. It has no addresses, so the pairs of
// one listing line run on into the next without regard to where they stand.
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
    for (int position = 1; position <= 3; ++position) {
        const char* pair = fields + ByteFieldColumn[position];
        if (pair[0] != ' ') {
            char* out = platform::outputSpace(hexFile, 2);
            out[0] = pair[0];
            out[1] = pair[1];
            hexFile.used += 2;
            ++hexPairCount;
        }
        if (hexPairCount == HexPairsPerLine) {
            platform::writeLineEnd(hexFile);
            hexPairCount = 0;
        }
    }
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
