// The source file, read line by line: a line feed or a Ctrl-Z ends a line,
// carriage returns are dropped wherever they stand, and a line holds at most
// MaxLineLength characters; what follows them is the next line.
#pragma once

#include <cstddef>

namespace platform {

inline constexpr std::size_t MaxLineLength = 1024;

inline constexpr unsigned char LineFeed = 0x0A;
inline constexpr unsigned char CarriageReturn = 0x0D;
inline constexpr unsigned char CtrlZ = 0x1A;

// What a byte of the source is to the line reader. Every reader of a source
// (the assembler's, and the companion's that maps listing lines back to
// editor lines) splits lines by this rule and MaxLineLength.
enum class SourceByte : unsigned char { Text, EndsLine, Dropped };

constexpr SourceByte classifySourceByte(unsigned char c) {
    return c == LineFeed || c == CtrlZ ? SourceByte::EndsLine
           : c == CarriageReturn      ? SourceByte::Dropped
                                      : SourceByte::Text;
}

// Opens the file from its start; a failure is fatal ("Open : "). A name that
// opens but cannot be read, such as a folder, counts as a failed open.
void openSourceFile(const char* name);

// Fills line (MaxLineLength + 1 characters) with the next line and its NUL.
// Returns false, with an empty line, once the file has nothing more.
bool readSourceLine(char* line);

// Closes at the end of a pass; a failed close is fatal ("Close : ").
void closeSourceFile();

// Closes without reporting anything: the cleanup after a fatal failure.
void abandonSourceFile();

// Whether the two names reach one and the same existing file.
bool sameFile(const char* a, const char* b);

}  // namespace platform
