// The as85lsp command: its few options, then the server on standard input
// and output. Kept apart from main so that tests run it in-process.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace as85lsp {

inline constexpr int ExitUsage = 2;

// args are the command line without the program's name.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace as85lsp
