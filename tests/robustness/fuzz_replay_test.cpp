// The fuzz target's seeds, and every input that ever broke one of its rules,
// assembled on every build: a fault once found stays found, also in the
// builds that are not fuzzed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "invariants.h"
#include "support/assemble.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> inputsIn(const char* folder) {
    std::vector<fs::path> inputs;
    for (const auto& entry : fs::directory_iterator(fs::path(AS85_FUZZ_DIR) / folder)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

void replay(const char* folder) {
    std::vector<fs::path> inputs = inputsIn(folder);
    ASSERT_FALSE(inputs.empty()) << "no inputs in " << folder;
    std::string work = as85test::scratchFolder();
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        std::string source = as85test::readFile(input.string());
        as85fuzz::Outcome first = as85fuzz::assembleBytes(source, work);
        EXPECT_EQ(as85fuzz::checkInvariants(first), "");
        as85fuzz::Outcome second = as85fuzz::assembleBytes(source, work, true);
        EXPECT_EQ(second.status, 0);
        EXPECT_EQ(as85fuzz::checkObjectFile(second), "");
        EXPECT_EQ(second.listing, first.listing);
        EXPECT_EQ(second.hex, first.hex);
        EXPECT_EQ(second.console, first.console);
    }
}

TEST(FuzzReplay, SeedCorpus) {
    replay("corpus");
}

TEST(FuzzReplay, InputsThatOnceFailed) {
    replay("regressions");
}

}  // namespace
