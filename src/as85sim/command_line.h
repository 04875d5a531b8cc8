// The as85sim command: loads a program, runs it on the simulated 8085 or
// 8080 (or hands it to the debugger), and reports. Kept apart from main so
// that tests run it in-process, with streams of their own.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace as85sim {

inline constexpr int ExitOk = 0;             // the run ended and every expectation held
inline constexpr int ExitExpectation = 1;    // an expectation did not hold
inline constexpr int ExitFailure = 2;        // bad command line, or a file that cannot be loaded
inline constexpr int ExitCycleLimit = 3;     // the run reached --max-cycles: a runaway

// args are the command line without the program's name. The debugger reads
// its commands from in; results go to out, messages to err.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace as85sim
