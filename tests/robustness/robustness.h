// Helpers of the robustness suite: the banner every run prints, runs on a
// named file, and the check that a run obeys the invariants of the fuzz
// target.
#pragma once

#include <string>
#include <string_view>

#include "support/assemble.h"

namespace robustness {

using as85test::Banner;

// The console of a run that ended with a file-failure report.
std::string failureConsole(std::string_view operation, const std::string& name, int errorNumber);

// Runs the program in-process on this source path.
as85test::Assembly runOn(const std::string& sourcePath);

bool exists(const std::string& path);

// Empty when the run ended with status 0 and its listing, count and hex file
// agree; otherwise what broke.
std::string soundness(const as85test::Assembly& run);

}  // namespace robustness
