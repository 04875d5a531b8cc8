// Expected listing lines and hex files, built column by column from the
// layout of a listing line, so that a test states only what it is about.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace isatest {

inline constexpr int NoAddress = -1;

// One listing line: error letter (or blank), address (NoAddress for a blank
// field), section mark, up to three bytes, relocation mark, source text.
std::string listed(char letter, int address, char sectionMark, const std::vector<int>& bytes, char relocMark,
                   std::string_view text);

// An absolute line without error or relocation: the common case.
std::string code(int address, const std::vector<int>& bytes, std::string_view text);

// A line that shows no address and no bytes: directives, labels, comments.
std::string plain(std::string_view text, char letter = ' ');

// The hex file for this byte stream: sixteen pairs to a line, CR LF after
// every line, the last one too.
std::string hexFile(const std::vector<int>& bytes);

// "0" and the value in upper-case hex with an H suffix: a number token of
// this dialect whatever its first digit.
std::string hexNumber(int value);

}  // namespace isatest
