// The command line itself: --help and --version, and usage errors.
#include <gtest/gtest.h>

#include "fixture.h"

using simtest::listingOf;
using simtest::runSim;

namespace {

// rfind with a start position of 0 can match only at index 0, so comparing the result to 0 checks
// that standard output begins with the usage line or with the program name.
TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    auto help = runSim({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: as85sim [OPTIONS] PROGRAM\n", 0), 0u);
    EXPECT_NE(help.out.find("Exit status: 0"), std::string::npos);
    auto version = runSim({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("as85sim ", 0), 0u);
}

// The arguments go to runSim as they stand; message is the text expected right after "as85sim: "
// at the start of standard error.
struct Usage {
    std::vector<std::string> args;
    const char* message;
};

// The listing is a program of one HLT, so each case is refused only for its options; the empty
// argument list covers the case with no program at all.
TEST(CommandLine, UsageErrorsSaySoAndPointToHelp) {
    std::string listing = listingOf("        HLT\n");
    const Usage cases[] = {
        {{}, "no program given"},
        {{listing, listing}, "one program at a time"},
        {{"--frobnicate", listing}, "unknown option '--frobnicate'"},
        {{"--cpu", "8086", listing}, "--cpu takes 8085 or 8080, not '8086'"},
        {{"--cpu"}, "--cpu needs a value"},
        {{"--trace=yes", listing}, "--trace takes no value"},
        {{"--load", "10000", listing}, "--load takes a number from 0 to 0FFFFH (hexadecimal, starting with a digit"},
        {{"--load", "0x100", listing}, "--load takes a number from 0 to 0FFFFH"},
        {{"--help=me", listing}, "--help takes no value"},
        {{"--max-cycles", "0", listing}, "--max-cycles takes a decimal count above 0, or none, not '0'"},
        {{"--in", "10", listing}, "--in takes PORT=BYTE[,BYTE...], not '10'"},
        {{"--in", "100=1", listing}, "--in's port takes a number from 0 to 0FFH"},
        {{"--irq", "RST8@5", listing}, "--irq takes LINE@T-STATE"},
        {{"--irq", "TRAP", listing}, "--irq takes LINE@T-STATE"},
        {{"--cpu", "8080", "--irq", "TRAP@5", listing}, "--irq TRAP@5: the 8080 has only INTR (RST0 to RST7)"},
        {{"--dump", "10", listing}, "--dump takes ADDR-ADDR, not '10'"},
        {{"--dump", "20-10", listing}, "--dump 20-10: the range ends below its start"},
        {{"--start", "NOWHERE", listing}, "--start takes an address"},
        {{"--break", "FF", listing}, "--break takes an address"},
    };
    for (const Usage& u : cases) {
        auto run = runSim(u.args);
        // Status 2 marks a usage error, apart from the 1 that a failed --expect returns.
        EXPECT_EQ(run.status, 2) << u.message;
        // Only a prefix is compared, so a message can stop partway through the real text, as the
        // --load cases do.
        EXPECT_EQ(run.err.rfind(std::string("as85sim: ") + u.message, 0), 0u) << u.message << "\n" << run.err;
        // The pointer to --help may come anywhere in standard error.
        EXPECT_NE(run.err.find("Try 'as85sim --help'."), std::string::npos) << u.message;
        EXPECT_EQ(run.out, "") << u.message;
    }
}

}  // namespace
