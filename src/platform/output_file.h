// Buffered output files for the listing, the hex file, the object file and
// the console. Text lines end with CR LF on every host; decimal numbers are
// right-aligned in their field and never cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace platform {

inline constexpr std::size_t OutputBufferSize = std::size_t{1} << 16;

struct OutputFile {
    std::FILE* handle = nullptr;
    const char* name = "";   // for failure reports
    bool isConsole = false;  // console output is best effort: nothing to report a failure to
    bool rawBytes = false;   // a binary file: a failed write is reported as "WrBin : "
    bool unfinished = false; // created and not yet closed well: removed when abandoned
    std::size_t used = 0;
    char buffer[OutputBufferSize];
};

// Creates (or empties) the file; a failure is fatal ("Create : ").
void createOutputFile(OutputFile& file, const char* name);

// Writes the buffer out; a failed write is fatal ("Write : ").
void flushOutputFile(OutputFile& file);

// Flushes and closes; a failed close is fatal ("Close : ").
void closeOutputFile(OutputFile& file);

// Closes without reporting anything: the cleanup after a fatal failure. A
// file that was created and not closed well is removed, since it holds only
// part of what it should.
void abandonOutputFile(OutputFile& file);

// Room for n more bytes at the end of the buffer (n <= OutputBufferSize). The
// caller fills them and adds what it wrote to file.used.
inline char* outputSpace(OutputFile& file, std::size_t n) {
    if (OutputBufferSize - file.used < n) flushOutputFile(file);
    return file.buffer + file.used;
}

inline void writeChar(OutputFile& file, char c) {
    *outputSpace(file, 1) = c;
    ++file.used;
}

void writeBytes(OutputFile& file, const char* bytes, std::size_t count);
void writeText(OutputFile& file, const char* text);  // up to its NUL
void writeLineEnd(OutputFile& file);
void writeNumber(OutputFile& file, std::uint64_t number, unsigned width);

// Standard output, written through the same buffering; flushed at the end of
// the run and before a failure report unwinds.
OutputFile& console();
void flushConsole();

// Sends the console to another stream (tests capture it this way); null
// restores standard output.
void setConsoleStream(std::FILE* stream);

}  // namespace platform
