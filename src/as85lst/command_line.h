// The as85lst command: subcommands ihex, bin and diag over an as85 listing,
// with the usual --help and --version. Kept apart from main so that tests
// run it in-process.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace as85lst {

inline constexpr int ExitOk = 0;
inline constexpr int ExitSourceErrors = 1;  // diag found lines with an error letter
inline constexpr int ExitFailure = 2;       // bad command line, unreadable file, refusal

// args are the command line without the program's name. Results go to out,
// messages to err.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace as85lst
