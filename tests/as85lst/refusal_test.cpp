// What as85lst refuses, and that it says where and why: bytes a loader
// cannot place, files that are not listings, listings of another version
// of the source, and command lines it does not understand.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "fixture.h"
#include "support/assemble.h"

using as85test::scratchFolder;
using as85test::writeFile;
using lsttest::crlf;
using lsttest::runTool;

namespace {

// One listing that ihex and bin must refuse with status 2. The expected text is searched for as a
// substring right after "as85lst: " in standard error, so it may stop short of the full message.
struct Refusal {
    const char* name;
    const char* listing;  // written as L.LST, with CR LF
    std::vector<std::string> args;  // after the command and the listing
    const char* expected;           // part of the message, from the listing's name on
};

const char* const Good =
    " 0000  START\n"
    "\n"
    "                ; TEST\n"
    "                        .ABS\n"
    "  0000 3E 10    START:  MVI A,10\n"
    "  0002 C3 00 00         JMP START\n"
    "                        .END\n"
    "\n"
    " No errors.\n"
    "\n";

const Refusal ByteRefusals[] = {
    {"relocatable_section",
     " 0000\" MAIN\n\n                        .REL\n  0000\"3E 10    MAIN:   MVI A,10\n                        .END\n"
     "\n No errors.\n\n",
     {}, "L.LST:4: bytes at relocatable address 0000 ('\"' in column 7)"},
    {"relocated_word",
     " 0000\" MAIN\n\n  0000 C3 00 00\"        JMP MAIN\n                        .REL\n"
     "                MAIN:\n                        .END\n\n No errors.\n\n",
     {}, "L.LST:3: a word marked relocatable or external ('\"' in column 16)"},
    {"external_word",
     "=0000E EXT\n\n                        .GLOBL EXT\n  0000 CD 00 00\"        CALL EXT\n"
     "                        .END\n\n No errors.\n\n",
     {}, "L.LST:4: a word marked relocatable or external"},
    {"counter_set_back_over_code",
     "\n  0000 3E 10            MVI A,10\n                        . = 1\n  0001 C3 00 00         JMP 0\n"
     "                        .END\n\n No errors.\n\n",
     {}, "L.LST:4: a second byte at 0001, already placed by line 2: the location counter was set back"},
    {"errors_without_force",
     "\nU 0000 00               .BYTE Z\n                        .END\n\n     1 errors.\n\n",
     {}, "L.LST:5: the listing counts 1 line(s) with an error letter: correct the source and assemble it again, "
         "or pass --force"},
    {"from_above_the_lowest_byte", Good, {"--from", "1"}, "L.LST:5: a byte at 0000, below the image's first address 0001"},
};

class ByteRefusal : public ::testing::TestWithParam<Refusal> {};

// A row with extra arguments runs only as bin; every other row runs as both ihex and bin.
TEST_P(ByteRefusal, SaysWhereAndWhyAndWritesNothing) {
    std::string folder = scratchFolder();
    writeFile(folder + "/L.LST", crlf(GetParam().listing));
    bool forBin = !GetParam().args.empty();
    for (const char* command : {"ihex", "bin"}) {
        if (forBin && std::string(command) == "ihex") continue;
        std::vector<std::string> args = {command, "L.LST"};
        args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
        // The listing is named relatively, so the run happens in the scratch folder. The working
        // directory is process-wide, so it is set back right after the run and later tests keep
        // theirs.
        auto previous = std::filesystem::current_path();
        std::filesystem::current_path(folder);
        auto run = runTool(args);
        std::filesystem::current_path(previous);
        EXPECT_EQ(run.status, 2) << command;
        EXPECT_NE(run.err.find(std::string("as85lst: ") + GetParam().expected), std::string::npos)
            << command << ": " << run.err;
        // Both outputs are checked after each command, so a refusal must leave neither file
        // behind.
        EXPECT_FALSE(std::filesystem::exists(folder + "/L.IHX"));
        EXPECT_FALSE(std::filesystem::exists(folder + "/L.BIN"));
    }
}

// gtest requires these names to be unique and made of letters, digits and underscores, so each
// row's name must keep to that.
INSTANTIATE_TEST_SUITE_P(Listings, ByteRefusal, ::testing::ValuesIn(ByteRefusals),
                         [](const auto& row) { return std::string(row.param.name); });

// Intel HEX carries the start, so an operand of .END whose value the
// listing does not give is refused there; a binary image has no start.
TEST(StartRefusal, AnEndOperandTheListingCannotGiveWritesNoIntelHex) {
    std::string folder = scratchFolder();
    writeFile(folder + "/L.LST", crlf(" 0000  GO\n"
                                      "\n"
                                      "  0000 76       GO:     HLT\n"
                                      "                        .END .\n"
                                      "\n"
                                      " No errors.\n"
                                      "\n"));
    auto run = runTool({"ihex", folder + "/L.LST"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("L.LST:4: the start address after .END cannot be read: the location counter '.' is not "
                           "in the listing"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder + "/L.IHX"));
    EXPECT_EQ(runTool({"bin", folder + "/L.LST"}).status, 0);
}

TEST(ForceConverts, ListingWithErrorsButNotRelocation) {
    std::string folder = scratchFolder();
    // Row 4 is errors_without_force and row 0 is relocatable_section. --force lets the error count
    // pass, but not the relocatable bytes, which still give status 2.
    writeFile(folder + "/L.LST", crlf(ByteRefusals[4].listing));
    auto run = runTool({"ihex", folder + "/L.LST", "--force"});
    EXPECT_EQ(run.status, 0) << run.err;
    // 01+00+00+00+00 = 01, checksum FF
    EXPECT_EQ(as85test::readFile(folder + "/L.IHX"), ":0100000000FF\r\n:00000001FF\r\n");
    writeFile(folder + "/R.LST", crlf(ByteRefusals[0].listing));
    EXPECT_EQ(runTool({"ihex", folder + "/R.LST", "--force"}).status, 2);
}

// Relocatable addresses are offsets in a section of their own, so code at
// relocatable 0000 is refused for being relocatable, not for lying over
// absolute 0000.
TEST(SectionRefusal, RelocatableOffsetsDoNotCollideWithAbsoluteAddresses) {
    std::string folder = scratchFolder();
    writeFile(folder + "/L.LST", crlf("\n  0000 00               NOP\n                        .REL\n"
                                      "  0000\"00               NOP\n                        .END\n\n No errors.\n\n"));
    auto run = runTool({"ihex", folder + "/L.LST"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("L.LST:4: bytes at relocatable address 0000"), std::string::npos) << run.err;
    // A second-byte message would mean the relocatable offset had been placed among the absolute
    // addresses.
    EXPECT_EQ(run.err.find("a second byte"), std::string::npos) << run.err;
}

// Content is written byte for byte, so each row supplies its own line ends, CR LF or not.
struct Stranger {
    const char* name;
    std::string content;   // written as it is
    const char* expected;  // part of the message, from the file's name on
};

// Messages without a line number concern the file as a whole. cut_short ends 60 characters into
// the CR LF Good, inside its .ABS line, with no line end. no_trailer keeps Good up to the blank
// line before its trailer. count_not_aligned lacks the leading spaces the trailer count has, and
// short_line has 9 characters.
const Stranger Strangers[] = {
    {"empty_file", "", "L.LST: not an as85 listing: the file is empty"},
    {"hex_file", "3E10C30000\r\n", "L.LST:1: not an as85 listing: expected a symbol"},
    {"c_source", "int main() { return 0; }\n\n", "L.LST:1: not an as85 listing: expected a symbol"},
    {"symbol_then_garbage", " 0000  START  x\r\n\r\n", "L.LST:1: not an as85 listing: unexpected text after the symbol"},
    {"cut_short", crlf(Good).substr(0, 60), "L.LST: not an as85 listing: the last line has no line end"},
    {"no_trailer", crlf(std::string(Good).substr(0, std::string(Good).find(" No errors."))), "L.LST: not an as85 listing: it does not end with the trailer"},
    {"text_after_trailer", crlf(std::string(Good) + "more\n"),
     "L.LST: not an as85 listing: it does not end with the trailer"},
    {"count_disagrees", crlf("\n  0000 00               NOP\n                        .END\n\n     1 errors.\n\n"),
     "L.LST:5: not an as85 listing: the trailer counts 1 errors but 0 lines carry an error letter"},
    {"count_not_aligned", crlf("\nU 0000 00               .BYTE Z\n\n1 errors.\n\n"),
     "L.LST:4: not an as85 listing: expected \" No errors.\" or the number of errors"},
    {"unknown_letter", crlf("\nZ 0000 00               NOP\n\n     1 errors.\n\n"),
     "L.LST:2: not an as85 listing: 'Z' in column 1 is not an error letter"},
    {"short_line", crlf("\n  0000 00\n\n No errors.\n\n"), "L.LST:2: not an as85 listing: a listing line has at least 16"},
    {"lower_case_hex", crlf("\n  0000 3e 10            MVI A,10\n\n No errors.\n\n"),
     "L.LST:2: not an as85 listing: columns 8-9 must hold upper-case hex digits"},
    {"byte_after_empty_field", crlf("\n  0000 3E    10         MVI A,10\n\n No errors.\n\n"),
     "L.LST:2: not an as85 listing: columns 14-15 hold a byte after an empty field"},
    {"bytes_without_address", crlf("\n       3E 10            MVI A,10\n\n No errors.\n\n"),
     "L.LST:2: not an as85 listing: columns 8-9 hold a byte on a line without an address"},
    {"continuation_first", crlf("\n  0000 01 02 03 \n\n No errors.\n\n"),
     "L.LST:2: not an as85 listing: a continuation line (address, no text) before any statement"},
    {"carriage_return_inside", "\r\n  0000 00        NOP\rX\r\n\r\n No errors.\r\n\r\n",
     "L.LST:2: not an as85 listing: a carriage return inside a line"},
};

class NotAListing : public ::testing::TestWithParam<Stranger> {};

// Each command, including bin with --force, must refuse the file the same way and write nothing to
// standard output. L.ASM is empty and exists only so diag has a source to open.
TEST_P(NotAListing, RefusedByEveryCommand) {
    std::string folder = scratchFolder();
    writeFile(folder + "/L.LST", GetParam().content);
    writeFile(folder + "/L.ASM", "");
    auto previous = std::filesystem::current_path();
    // The working directory changes once for all three commands and is restored after the loop,
    // before the absolute-path checks for outputs.
    std::filesystem::current_path(folder);
    for (std::vector<std::string> args : {std::vector<std::string>{"ihex", "L.LST"}, {"bin", "L.LST", "--force"},
                                          {"diag", "L.LST", "L.ASM"}}) {
        auto run = runTool(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(std::string("as85lst: ") + GetParam().expected), std::string::npos)
            << args[0] << ": " << run.err;
    }
    std::filesystem::current_path(previous);
    EXPECT_FALSE(std::filesystem::exists(folder + "/L.IHX"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/L.BIN"));
}

INSTANTIATE_TEST_SUITE_P(Files, NotAListing, ::testing::ValuesIn(Strangers),
                         [](const auto& row) { return std::string(row.param.name); });

// Line numbers from a listing of another version of the source would point
// at the wrong lines.
TEST(DiagRefuses, ListingOfAnotherVersionOfTheSource) {
    std::string folder = scratchFolder();
    writeFile(folder + "/L.LST", crlf(Good));
    struct {
        const char* source;
        const char* expected;
    } const rows[] = {
        {"; TEST\n        .ABS\nSTART:  MVI A,11\n        JMP START\n        .END\n",
         "L.LST:5: does not match L.ASM:3: the listing was made from another version of the source"},
        {"; TEST\n        .ABS\n", "L.LST:5: the listing goes on past the end of L.ASM"},
    };
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    for (const auto& row : rows) {
        // The same L.ASM is rewritten for each row, relative to the scratch folder.
        writeFile("L.ASM", row.source);
        auto run = runTool({"diag", "L.LST", "L.ASM"});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(std::string("as85lst: ") + row.expected), std::string::npos) << run.err;
    }
    std::filesystem::current_path(previous);
}

// Numbers without a suffix are hexadecimal (--fill 0E5 in the round trip gives E5), so "100" is
// 100H, above 0FFH. "FF00" starts with a letter, and "10000H" is above 0FFFFH.
TEST(CommandLine, MistakesGiveStatusTwoAndAHint) {
    struct {
        std::vector<std::string> args;
        const char* expected;
    } const rows[] = {
        {{}, "as85lst: no command given\nTry 'as85lst --help'.\n"},
        {{"hex", "a.LST"}, "as85lst: unknown command 'hex' (ihex, bin or diag)\nTry 'as85lst --help'.\n"},
        {{"ihex"}, "as85lst: ihex takes one listing\nTry 'as85lst --help'.\n"},
        {{"ihex", "a.LST", "b.LST"}, "as85lst: ihex takes one listing\nTry 'as85lst --help'.\n"},
        {{"diag", "a.LST"}, "as85lst: diag takes a listing and its source\nTry 'as85lst --help'.\n"},
        {{"bin", "a.LST", "--fill", "100"},
         "as85lst: --fill takes a number from 0 to 0FFH (hexadecimal, starting with a digit: 0FFH; 10. is ten), "
         "not '100'\nTry 'as85lst --help'.\n"},
        {{"bin", "a.LST", "--from", "10000H"},
         "as85lst: --from takes a number from 0 to 0FFFFH (hexadecimal, starting with a digit: 0FFH; 10. is ten), "
         "not '10000H'\nTry 'as85lst --help'.\n"},
        {{"bin", "a.LST", "--from", "FF00"},
         "as85lst: --from takes a number from 0 to 0FFFFH (hexadecimal, starting with a digit: 0FFH; 10. is ten), "
         "not 'FF00'\nTry 'as85lst --help'.\n"},
        {{"bin", "a.LST", "--help=me"}, "as85lst: --help takes no value\nTry 'as85lst --help'.\n"},
        {{"ihex", "a.LST", "--fill", "0"}, "as85lst: unknown option '--fill' for ihex\nTry 'as85lst --help'.\n"},
        {{"diag", "a.LST", "a.ASM", "--force"},
         "as85lst: unknown option '--force' for diag\nTry 'as85lst --help'.\n"},
        {{"bin", "a.LST", "-o"}, "as85lst: -o needs a value\nTry 'as85lst --help'.\n"},
    };
    // Each mistake must give status 2, nothing on standard output, and exactly the message
    // followed by the hint line.
    for (const auto& row : rows) {
        auto run = runTool(row.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, row.expected);
    }
}

TEST(CommandLine, UnreadableListingAndOutputOverTheListing) {
    std::string folder = scratchFolder();
    auto missing = runTool({"ihex", folder + "/missing.LST"});
    EXPECT_EQ(missing.status, 2);
    // The message ends with the system's text for the failed open.
    EXPECT_EQ(missing.err, "as85lst: cannot open " + folder + "/missing.LST: No such file or directory\n");

    writeFile(folder + "/P.IHX", crlf(Good));
    // Taking P.IHX as the listing would make the output name P.IHX as well, so the run is refused
    // and the file keeps its content.
    auto over = runTool({"ihex", folder + "/P.IHX"});
    EXPECT_EQ(over.status, 2);
    EXPECT_NE(over.err.find("is the listing itself"), std::string::npos) << over.err;
    EXPECT_EQ(as85test::readFile(folder + "/P.IHX"), crlf(Good));
}

// Every file argument of every command is refused, by name, when it is not a
// regular file: a folder read as a listing used to pass for an empty file, a
// folder read as a source for a source with no lines, and a pipe would have
// kept the program waiting. No output is created in its place.
TEST(CommandLine, FileArgumentsThatAreNotFiles) {
    std::string folder = scratchFolder();
    std::string listing = folder + "/L.LST";
    std::string dir = folder + "/DIR";
    std::string pipe = folder + "/PIPE";
    writeFile(listing, crlf(Good));
    std::filesystem::create_directory(dir);
    // ASSERT stops the test if the pipe cannot be made, since the pipe rows need it.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string isFolder = dir + " is a folder, not a file";
    const std::string isPipe = pipe + " is not a regular file";
    struct Row {
        std::vector<std::string> args;
        std::string expected;
    };
    const Row rows[] = {
        {{"ihex", dir}, isFolder},
        {{"bin", dir}, isFolder},
        {{"diag", dir, listing}, isFolder},
        {{"diag", listing, dir}, isFolder},
        {{"ihex", listing, "-o", dir}, isFolder + "; nothing written"},
        {{"bin", listing, "--output", dir}, isFolder + "; nothing written"},
        {{"ihex", pipe}, isPipe},
        {{"diag", listing, pipe}, isPipe},
        {{"bin", listing, "-o", pipe}, isPipe + "; nothing written"},
    };
    for (const Row& row : rows) {
        // 2 % size picks the third argument, or wraps to index 0 for a two-argument row: for
        // {"ihex", dir} it traces "ihex", the folder path, then "ihex" again.
        SCOPED_TRACE(row.args[0] + " " + row.args[1] + " " + row.args[2 % row.args.size()]);
        auto run = runTool(row.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // The comparison covers the whole of standard error, so a refusal writes exactly this one
        // line.
        EXPECT_EQ(run.err, "as85lst: " + row.expected + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/L.IHX"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/L.BIN"));
    // An output given as a folder must not have a file created inside it.
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    for (std::vector<std::string> args : {std::vector<std::string>{"--help"}, {"-h"}, {"bin", "--help"}}) {
        auto run = runTool(args);
        EXPECT_EQ(run.status, 0);
        // rfind with position 0 tests that the output starts with the usage line.
        EXPECT_EQ(run.out.rfind("Usage: as85lst COMMAND LISTING", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "");
    }
    // --version answers with status 0 and an output that begins with the program name and a space.
    auto version = runTool({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("as85lst ", 0), 0u);
    EXPECT_NE(version.out.find_first_of("0123456789"), std::string::npos);
}

}  // namespace
