// Helpers of the as85sim tests: the command run in-process with streams of
// the test's own, and programs assembled from source into a listing file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace simtest {

struct SimRun {
    int status = 0;
    std::string out;
    std::string err;
};

// as85sim with these arguments (without the program's name); input is what
// the debugger reads.
SimRun runSim(const std::vector<std::string>& args, const std::string& input = "");

// Assembles source (which must assemble without errors) and returns the path
// of its listing in a scratch folder.
std::string listingOf(std::string_view source);

// A file of this content in a scratch folder; its path.
std::string fileWith(std::string_view content, const std::string& name);

std::vector<std::string> lines(const std::string& text);

}  // namespace simtest
