// An output name that reaches the source file itself must never be created:
// creating it between the passes would empty the source before pass 2 reads
// it. The name may be spelt like the source (PROG.LST assembled), or reach
// it through a hard or symbolic link; the run ends with a failed create and
// the source keeps every byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <ostream>
#include <string>

#include "robustness.h"

namespace fs = std::filesystem;
using as85test::readFile;
using as85test::scratchFolder;
using as85test::writeFile;
using robustness::exists;
using robustness::failureConsole;
using robustness::runOn;

namespace {

constexpr std::string_view Source =
    "START:  MVI A,10\r\n"
    "        JMP START\r\n"
    "        .END\r\n";

enum class Link { None, Hard, Symbolic };

struct Clash {
    const char* sourceName;  // the file written and named on the command line
    const char* linkName;    // a link to it, named like an output; null for none
    Link link;
    const char* clashName;   // the output the run must refuse
    const char* otherOutput; // the other output, which must not be created either
};

void PrintTo(const Clash& c, std::ostream* out) {
    *out << c.sourceName << (c.linkName != nullptr ? std::string(" linked as ") + c.linkName : std::string());
}

class SourceProtection : public testing::TestWithParam<Clash> {};

TEST_P(SourceProtection, RefusesTheOutputAndKeepsTheSource) {
    const Clash& c = GetParam();
    std::string folder = scratchFolder();
    std::string source = folder + "/" + c.sourceName;
    writeFile(source, Source);
    if (c.link == Link::Hard) fs::create_hard_link(source, folder + "/" + c.linkName);
    if (c.link == Link::Symbolic) fs::create_symlink(c.sourceName, folder + "/" + c.linkName);

    auto run = runOn(source);

    EXPECT_EQ(run.status, 165);
    EXPECT_EQ(run.console, failureConsole("Create : ", folder + "/" + c.clashName, EEXIST));
    EXPECT_EQ(readFile(source), Source);
    EXPECT_FALSE(exists(folder + "/" + c.otherOutput));
    if (c.link == Link::Symbolic) {
        EXPECT_TRUE(fs::is_symlink(folder + "/" + c.linkName));
    }
}

std::string clashTestName(const testing::TestParamInfo<Clash>& info) {
    const char* kinds[] = {"Named", "HardLink", "SymbolicLink"};
    std::string name = std::string(kinds[static_cast<int>(info.param.link)]) + "_" + info.param.clashName;
    for (char& c : name) {
        if (c == '.') c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, SourceProtection,
    testing::Values(Clash{"PROG.LST", nullptr, Link::None, "PROG.LST", "PROG.HEX"},
                    Clash{"PROG.HEX", nullptr, Link::None, "PROG.HEX", "PROG.LST"},
                    Clash{"PROG.ASM", "PROG.LST", Link::Hard, "PROG.LST", "PROG.HEX"},
                    Clash{"PROG.ASM", "PROG.HEX", Link::Hard, "PROG.HEX", "PROG.LST"},
                    Clash{"PROG.ASM", "PROG.LST", Link::Symbolic, "PROG.LST", "PROG.HEX"},
                    Clash{"PROG.ASM", "PROG.HEX", Link::Symbolic, "PROG.HEX", "PROG.LST"}),
    clashTestName);

// The source reached through a symbolic link that is itself named like the
// listing: the link is what the output name spells, and writing through it
// would empty the file it points to.
TEST(SourceProtection, SourceNamedThroughALinkThatLooksLikeItsListing) {
    std::string folder = scratchFolder();
    writeFile(folder + "/REAL.ASM", Source);
    fs::create_symlink("REAL.ASM", folder + "/ALIAS.LST");

    auto run = runOn(folder + "/ALIAS.LST");

    EXPECT_EQ(run.status, 165);
    EXPECT_EQ(run.console, failureConsole("Create : ", folder + "/ALIAS.LST", EEXIST));
    EXPECT_EQ(readFile(folder + "/REAL.ASM"), Source);
}

// Identity, not spelling, decides: older outputs that are files of their own
// are simply replaced.
TEST(SourceProtection, OutputsThatAreOtherFilesAreReplaced) {
    std::string folder = scratchFolder();
    writeFile(folder + "/PROG.ASM", Source);
    writeFile(folder + "/PROG.LST", "an older listing");
    writeFile(folder + "/PROG.HEX", "an older hex file, longer than the new one");

    auto run = runOn(folder + "/PROG.ASM");

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, std::string(robustness::Banner) + " No errors.\r\n");
    EXPECT_EQ(readFile(folder + "/PROG.HEX"), "3E10C30000\r\n");
    EXPECT_EQ(readFile(folder + "/PROG.LST").substr(0, 13), " 0000  START\r");
    EXPECT_EQ(readFile(folder + "/PROG.ASM"), Source);
}

// The object writer (switched on only by tests) creates its file before
// pass 1: a source named PROG.OBJ must survive it as well.
TEST(SourceProtection, ObjectFileNamedLikeTheSource) {
    auto run = as85test::assemble(Source, "PROG.OBJ", true);
    EXPECT_EQ(run.status, 165);
    EXPECT_NE(run.console.find("Create : "), std::string::npos);
    EXPECT_NE(run.console.find("PROG.OBJ. Dos Error Code 17\r\n"), std::string::npos);
    EXPECT_EQ(run.object, Source);
}

}  // namespace
