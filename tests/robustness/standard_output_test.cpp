// A program whose standard output cannot be written (here /dev/full, which
// takes nothing) says so and ends with its own status, 4, instead of
// reporting success on output that was lost. (The converter writes only its
// help and version there; its conversion goes to a file.)
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/assemble.h"

namespace {

TEST(StandardOutput, AFailedWriteIsAnErrorWithItsOwnStatus) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const std::string folder = as85test::scratchFolder();
    const as85test::Assembly assembly = as85test::assemble("        MVI A,1\n        HLT\n        .END\n");
    as85test::writeFile(folder + "/P.LST", assembly.listing);
    // A faulty line, so that diag has a line to print.
    const char* faulty = "        JMP NOWHERE\n        .END\n";
    as85test::writeFile(folder + "/F.ASM", faulty);
    as85test::writeFile(folder + "/F.LST", as85test::assemble(faulty, "F.ASM").listing);
    const struct {
        const char* program;
        const char* name;
        std::string args;
    } cases[] = {
        {AS85SIM_BINARY, "as85sim", "--trace P.LST"},
        {AS85SIM_BINARY, "as85sim", "P.LST"},  // the summary alone
        {AS85SIM_BINARY, "as85sim", "-q --dump 0-0FFFFH P.LST"},
        {AS85SIM_BINARY, "as85sim", "--help"},
        {AS85LST_BINARY, "as85lst", "diag F.LST F.ASM"},
        {AS85LST_BINARY, "as85lst", "--help"},
        {AS85CONV_BINARY, "as85conv", "--version"},
        {AS85CONV_BINARY, "as85conv", "--help"},
    };
    for (const auto& c : cases) {
        const std::string command = "cd '" + folder + "' && '" + c.program + "' " + c.args + " >/dev/full 2>err";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << command;
        EXPECT_EQ(WEXITSTATUS(status), 4) << command;
        const std::string err = as85test::readFile(folder + "/err");
        EXPECT_EQ(err.rfind(std::string(c.name) + ": standard output could not be written", 0), 0U)
            << command << "\n" << err;
    }
}

}  // namespace
