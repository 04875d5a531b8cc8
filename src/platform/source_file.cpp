#include "platform/source_file.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "platform/file_calls.h"
#include "platform/file_failure.h"
#include "types/words.h"

namespace platform {

namespace {

constexpr std::size_t ReadBufferSize = std::size_t{1} << 16;

// The one source file is module state, deliberately: one is open at a time.
std::FILE* sourceHandle = nullptr;  // the open source, or null
const char* sourceName = "";        // for failure reports
unsigned char readBuffer[ReadBufferSize + WordSlack];  // the slack lets a word be read at any valid byte
std::size_t readPos = 0;  // next unread byte of readBuffer
std::size_t readEnd = 0;  // end of the valid bytes of readBuffer

// The bytes that stop the copying of a line, as a set of the 32 control
// characters: every byte that is not text ends the line or is dropped, and
// is one of them, so that controlBytes finds it.
constexpr std::uint32_t LineStops = [] {
    std::uint32_t stops = 0;
    for (unsigned c = 0; c < 32; ++c) {
        if (classifySourceByte(static_cast<unsigned char>(c)) != SourceByte::Text) stops |= 1u << c;
    }
    return stops;
}();

constexpr bool onlyControlsStop() {
    for (unsigned c = 32; c < 256; ++c) {
        if (classifySourceByte(static_cast<unsigned char>(c)) != SourceByte::Text) return false;
    }
    return true;
}
static_assert(onlyControlsStop(), "the word test looks for line ends among the control characters only");

// How many of the first limit bytes at p come before a line feed, carriage
// return or Ctrl-Z. Eight bytes are tested at a time for any control
// character, and only those found (mostly tabs) are looked at one by one. A
// word may reach past limit into the buffer's slack; what it finds there is
// cut off.
std::size_t ordinaryRun(const unsigned char* p, std::size_t limit) {
    for (std::size_t run = 0; run < limit; run += sizeof(std::uint64_t)) {
        std::uint64_t word = loadLittleEndian(p + run, std::end(readBuffer));
        for (std::uint64_t controls = controlBytes(word); controls != 0; controls &= controls - 1) {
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
        if (classifySourceByte(readBuffer[readPos++]) == SourceByte::EndsLine) break;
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
