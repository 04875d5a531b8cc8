/*
 * Runs as85sim in-process on string streams, collecting its status and output, and writes listings
 * and other files to the scratch folder for tests to pass as paths.
 */
#include "fixture.h"

#include <gtest/gtest.h>

#include <sstream>

#include "as85sim/command_line.h"
#include "support/assemble.h"

namespace simtest {

SimRun runSim(const std::vector<std::string>& args, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    SimRun run;
    run.status = as85sim::run(args, in, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

std::string listingOf(std::string_view source) {
    as85test::Assembly assembly = as85test::assemble(source);
    // On assembler errors the test fails, but the listing is still written and its path returned.
    EXPECT_NE(assembly.console.find(" No errors."), std::string::npos) << assembly.listing;
    return fileWith(assembly.listing, "PROG.LST");
}

std::string fileWith(std::string_view content, const std::string& name) {
    std::string path = as85test::scratchFolder() + "/" + name;
    as85test::writeFile(path, content);
    return path;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    // getline strips only '\n', so the CR of CR LF text stays at the end of its line.
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

}  // namespace simtest
