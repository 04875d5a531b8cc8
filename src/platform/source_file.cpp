#include "platform/source_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file_failure.h"

namespace platform {

namespace {

constexpr std::size_t ReadBufferSize = std::size_t{1} << 16;
constexpr unsigned char LineFeed = 0x0A;
constexpr unsigned char CarriageReturn = 0x0D;
constexpr unsigned char CtrlZ = 0x1A;

// The one source file is module state, deliberately: one is open at a time.
std::FILE* sourceHandle = nullptr;  // the open source, or null
const char* sourceName = "";        // for failure reports
unsigned char readBuffer[ReadBufferSize];
std::size_t readPos = 0;  // next unread byte of readBuffer
std::size_t readEnd = 0;  // end of the valid bytes of readBuffer

// Bytes that stop the copying of a line: they end it or are dropped.
constexpr bool isLineControl(unsigned char c) {
    return c == LineFeed || c == CarriageReturn || c == CtrlZ;
}

// Reads the next block; false at the end of the file. A read error is fatal,
// under the given label: a file that cannot even be read once failed to open.
bool refill(const char* failureLabel, int exitStatus) {
    if (sourceHandle == nullptr) return false;
    errno = 0;
    readEnd = std::fread(readBuffer, 1, ReadBufferSize, sourceHandle);
    readPos = 0;
    if (readEnd == 0 && std::ferror(sourceHandle)) {
        int error = errno;
        closeSourceFile();
        failFile(failureLabel, sourceName, error, exitStatus);
    }
    return readEnd != 0;
}

}  // namespace

void openSourceFile(const char* name) {
    closeSourceFile();
    sourceName = name;
    errno = 0;
    sourceHandle = std::fopen(name, "rb");
    if (sourceHandle == nullptr) failFile("Open : ", name, errno, ExitOpenFailed);
    std::setvbuf(sourceHandle, nullptr, _IONBF, 0);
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
        std::size_t run = 0;
        while (run < limit && !isLineControl(readBuffer[readPos + run])) ++run;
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
    if (sourceHandle != nullptr) std::fclose(sourceHandle);
    sourceHandle = nullptr;
    readPos = readEnd = 0;
}

bool sameFile(const char* a, const char* b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

}  // namespace platform
