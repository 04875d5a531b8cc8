/*
 * Runs the as85sim command line in-process, with string streams for its input, output and error,
 * and reads the summary it prints. exampleListing assembles an example into a scratch listing
 * whose path goes into runSim's arguments. cyclesAt turns a time into a --max-cycles count, and
 * field picks one summary line's value out of the captured output.
 */
#include "run.h"

#include <gtest/gtest.h>

#include <sstream>

#include "as85sim/command_line.h"
#include "support/assemble.h"

namespace boardtest {

std::string Run::field(const std::string& name) const {
    // rfind takes the last line that starts with the name. The leading newline means a name on the
    // very first line of out is not found.
    const std::size_t at = out.rfind("\n" + name);
    if (at == std::string::npos) return "(no " + name + "line)";
    const std::size_t from = at + 1 + name.size();
    // If no newline follows the value, find gives npos and substr takes the rest of the output.
    return out.substr(from, out.find('\n', from) - from);
}

Run runSim(const std::vector<std::string>& args, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    Run run;
    run.status = as85sim::run(args, in, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

std::string exampleListing(const std::string& name) {
    const std::string source = as85test::readFile(std::string(AS85_EXAMPLES_DIR) + "/" + name);
    // EXPECT rather than ASSERT, so a failed read or assembly still writes a listing and returns
    // its path.
    EXPECT_FALSE(source.empty()) << "cannot read examples/" << name;
    const as85test::Assembly assembly = as85test::assemble(source, name);
    EXPECT_EQ(assembly.status, 0) << assembly.console;
    std::string path = as85test::scratchFolder() + "/" + name.substr(0, name.find('.')) + ".LST";
    as85test::writeFile(path, assembly.listing);
    return path;
}

// Truncates toward zero, for example 2.5 s gives 2.5 x 3,072,000 = 7,680,000 T-states.
std::string cyclesAt(double seconds) { return std::to_string(static_cast<unsigned long long>(seconds * 3'072'000)); }

}  // namespace boardtest
