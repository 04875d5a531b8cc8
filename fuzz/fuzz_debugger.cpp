// libFuzzer entry for the debugger: the input is what a user types at its
// prompt, a line a command, against a small program (a call, a loop, ports,
// labels), with a budget of T-states that ends every run. Rules: the
// debugger reads every line without a crash or a hang and as85sim ends with
// one of its exit statuses.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "as85sim/command_line.h"
#include "invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t MaxInput = 4096;
    if (size > MaxInput) return 0;
    const std::vector<std::string> args = {"-i", "--max-cycles", "100000", as85fuzz::smallProgramListing()};
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out, err;
    const int status = as85sim::run(args, in, out, err);
    if (status < as85sim::ExitOk || status > as85sim::ExitCycleLimit) {
        as85fuzz::fail("debugger", "exit status " + std::to_string(status));
    }
    return 0;
}
