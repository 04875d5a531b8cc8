// The as85conv command: options, reading the source, writing the converted
// source beside it, and the refusals as FILE:LINE: message. Kept apart from
// main so that tests run it in-process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace as85conv {

inline constexpr int ExitOk = 0;
inline constexpr int ExitRefused = 1;  // lines that cannot be converted exactly; nothing written
inline constexpr int ExitFailure = 2;  // bad command line, unreadable source, unwritable output

// args are the command line without the program's name.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace as85conv
