#include "platform/source_file.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file_calls.h"
#include "platform/file_failure.h"
#include "types/words.h"

namespace platform {

namespace {

constexpr std::size_t ReadBufferSize = std::size_t{1} << 16;
constexpr unsigned char LineFeed = 0x0A;
constexpr unsigned char CarriageReturn = 0x0D;
constexpr unsigned char CtrlZ = 0x1A;

// The one source file is module state, deliberately: one is open at a time.
std::FILE* sourceHandle = nullptr;  // the open source, or null
const char* sourceName = "";        // for failure reports
constexpr std::size_t WordSize = sizeof(std::uint64_t);
unsigned char readBuffer[ReadBufferSize + WordSize];  // the slack lets a word be read at any valid byte
std::size_t readPos = 0;  // next unread byte of readBuffer
std::size_t readEnd = 0;  // end of the valid bytes of readBuffer

constexpr std::uint64_t AddToReach20 = 0x6060606060606060;  // a byte of 20 hex or more gets its high bit

// The high bit of every byte of word that is below 20 hex, and nothing else:
// the sum stays inside its byte, so no carry marks a neighbour.
constexpr std::uint64_t controlBytes(std::uint64_t word) {
    return ~(((word & LowBits) + AddToReach20) | word) & HighBits;
}

// The control characters that stop the copying of a line: they end it or are dropped.
constexpr std::uint32_t LineStops = (1u << LineFeed) | (1u << CarriageReturn) | (1u << CtrlZ);

// How many of the first limit bytes at p come before a line feed, carriage
// return or Ctrl-Z. Eight bytes are tested at a time for any control
// character, and only those found (mostly tabs) are looked at one by one. A
// word may reach past limit into the buffer's slack; what it finds there is
// cut off.
std::size_t ordinaryRun(const unsigned char* p, std::size_t limit) {
    for (std::size_t run = 0; run < limit; run += WordSize) {
        for (std::uint64_t controls = controlBytes(loadLittleEndian(p + run)); controls != 0; controls &= controls - 1) {
            std::size_t at = run + static_cast<std::size_t>(std::countr_zero(controls)) / 8;
            if (at >= limit) return limit;
            if ((LineStops >> p[at]) & 1u) return at;
        }
    }
    return limit;
}

// Reads the next block; false at the end of the file. A read error is fatal,
// under the given label: a file that cannot even be read once failed to open.
bool refill(const char* failureLabel, int exitStatus) {
    if (sourceHandle == nullptr) return false;
    FileTransfer read = readRetrying(sourceHandle, readBuffer, ReadBufferSize);
    readEnd = read.count;
    readPos = 0;
    if (read.error != 0) {
        abandonSourceFile();
        failFile(failureLabel, sourceName, read.error, exitStatus);
    }
    return readEnd != 0;
}

}  // namespace

void openSourceFile(const char* name) {
    abandonSourceFile();
    sourceName = name;
    FileOpened opened = openRetrying(name, "rb");
    sourceHandle = opened.file;
    if (sourceHandle == nullptr) failFile("Open : ", name, opened.error, ExitOpenFailed);
    readPos = readEnd = 0;
    refill("Open : ", ExitOpenFailed);
}

bool readSourceLine(char* line) {
    std::size_t stored = 0;
    bool consumed = false;
    for (;;) {
        if (readPos == readEnd && !refill("Read : ", ExitOpenFailed)) break;
        consumed = true;
        // Copy the run of ordinary bytes in one go.
        std::size_t room = MaxLineLength - stored;
        std::size_t limit = readEnd - readPos < room ? readEnd - readPos : room;
        std::size_t run = ordinaryRun(readBuffer + readPos, limit);
        std::memcpy(line + stored, readBuffer + readPos, run);
        stored += run;
        readPos += run;
        if (stored == MaxLineLength) break;
        if (readPos == readEnd) continue;
        unsigned char c = readBuffer[readPos++];
        if (c != CarriageReturn) break;  // a line feed or a Ctrl-Z ends the line
    }
    line[stored] = '\0';
    return consumed;
}

void closeSourceFile() {
    std::FILE* handle = sourceHandle;
    sourceHandle = nullptr;
    readPos = readEnd = 0;
    if (handle == nullptr) return;
    if (int error = fileClose(handle); error != 0) failFile("Close : ", "", error, ExitCloseFailed);
}

void abandonSourceFile() {
    if (sourceHandle != nullptr) fileClose(sourceHandle);
    sourceHandle = nullptr;
    readPos = readEnd = 0;
}

bool sameFile(const char* a, const char* b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace platform
