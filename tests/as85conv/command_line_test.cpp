// The as85conv command run in-process: where it writes, what it never
// overwrites, how it reports refusals and failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "as85conv/command_line.h"
#include "support/assemble.h"

namespace {

// Holds what one run produced: the status it returned and everything it wrote to standard output
// and standard error.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs the command in this process, with string streams standing in for standard output and
// standard error, so each test can read both texts and the status directly.
Outcome runConverter(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    int status = as85conv::run(args, out, err);
    return {status, out.str(), err.str()};
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(CommandLine, WritesBesideTheSourceWithAsmForItsExtension) {
    std::string folder = as85test::scratchFolder() + "/default";
    std::filesystem::create_directories(folder);
    as85test::writeFile(folder + "/blink.a80", "\tPUSH\tPSW\n");
    as85test::writeFile(folder + "/LOOP.ASM", "\tPOP\tB\n");
    // For an .a80 source with no -o, the output goes in the same folder, with the same base name
    // and the extension .asm.
    Outcome first = runConverter({folder + "/blink.a80"});
    EXPECT_EQ(first.status, as85conv::ExitOk) << first.err;
    EXPECT_EQ(as85test::readFile(folder + "/blink.asm"), "\tPUSH\tAF\n");
    // An .ASM source would be its own output on a case-blind file system.
    Outcome second = runConverter({"--dialect", "cpm", folder + "/LOOP.ASM"});
    EXPECT_EQ(second.status, as85conv::ExitOk) << second.err;
    EXPECT_EQ(as85test::readFile(folder + "/LOOP-as85.asm"), "\tPOP\tBC\n");
    EXPECT_EQ(as85test::readFile(folder + "/LOOP.ASM"), "\tPOP\tB\n");
}

TEST(CommandLine, NotesGoToStandardErrorAndTheTextIsWritten) {
    std::string folder = as85test::scratchFolder() + "/notes";
    std::filesystem::create_directories(folder);
    as85test::writeFile(folder + "/msg.mac", "\tnop\n\tdb\t'ok\\n'\n");
    Outcome run = runConverter({"--dialect", "m80", folder + "/msg.mac"});
    EXPECT_EQ(run.status, as85conv::ExitOk);
    EXPECT_EQ(run.err.rfind(folder + "/msg.mac:2: note: a backslash", 0), 0u) << run.err;
    // A note does not stop the run: the output file is still written, with the backslash kept as
    // it was.
    EXPECT_EQ(as85test::readFile(folder + "/msg.asm"), "\tnop\n\t.ASCII\t/ok\\n/\n");
}

TEST(CommandLine, NeverWritesOverTheSource) {
    std::string folder = as85test::scratchFolder() + "/self";
    std::filesystem::create_directories(folder);
    std::string source = folder + "/prog.a80";
    as85test::writeFile(source, "\tNOP\n");
    // "/./prog.a80" names the same file as the source with different text, so the check must catch
    // two spellings of one path.
    Outcome run = runConverter({source, "-o", folder + "/./prog.a80"});
    EXPECT_EQ(run.status, as85conv::ExitFailure);
    EXPECT_NE(run.err.find("would replace the source itself"), std::string::npos) << run.err;
    EXPECT_EQ(as85test::readFile(source), "\tNOP\n");
}

TEST(CommandLine, RefusalsGoToStandardErrorAndNothingIsWritten) {
    std::string folder = as85test::scratchFolder() + "/refused";
    std::filesystem::create_directories(folder);
    std::string source = folder + "/bad.a80";
    std::string output = folder + "/out.asm";
    as85test::writeFile(source, "\tNOP\n\tLDIR\n\tMVI\tA,300\n");
    Outcome first = runConverter({source, "-o", output});
    EXPECT_EQ(first.status, as85conv::ExitRefused);
    EXPECT_EQ(first.err, source + ":2: 'LDIR' is not an instruction or directive\n");
    // A refusal writes no output at all, not even a partial file.
    EXPECT_FALSE(exists(output));
    // --keep-going goes on past the first refusal and reports every refused line; the output is
    // given here in the --output= form.
    Outcome all = runConverter({"--keep-going", source, "--output=" + output});
    EXPECT_EQ(all.status, as85conv::ExitRefused);
    EXPECT_EQ(all.err, source + ":2: 'LDIR' is not an instruction or directive\n" + source +
                           ":3: the value 12CH does not fit in a byte\n");
    EXPECT_FALSE(exists(output));
}

TEST(CommandLine, FailuresOfTheCommandLineAndOfFiles) {
    std::string folder = as85test::scratchFolder() + "/failures";
    // Makes a folder named dir.a80, so that reading it as a source fails with the folder message
    // in the last case.
    std::filesystem::create_directories(folder + "/dir.a80");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{}, "give one source file"},
        {{"a.a80", "b.a80"}, "give one source file"},
        {{"--dialect", "z80", "a.a80"}, "unknown dialect 'z80'"},
        {{"--bogus", "a.a80"}, "unknown option '--bogus'"},
        {{"a.a80", "-o"}, "-o needs a value"},
        {{"--help=x", "a.a80"}, "as85conv: --help takes no value\nTry 'as85conv --help'.\n"},
        {{"--keep-going=yes", "a.a80"}, "--keep-going takes no value"},
        {{folder + "/missing.a80"}, "cannot open " + folder + "/missing.a80"},
        {{folder + "/dir.a80", "-o", folder + "/x.asm"}, "dir.a80 is a folder, not a file"},
    };
    // Each case must fail with ExitFailure and name its message somewhere in standard error; the
    // --help=x case gives the whole text, including the hint line.
    for (const Case& c : cases) {
        Outcome run = runConverter(c.args);
        EXPECT_EQ(run.status, as85conv::ExitFailure);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

// "as85conv X.Y.Z" and a line feed: three dot-separated runs of digits.
bool isVersionLine(const std::string& text) {
    const std::string name = "as85conv ";
    // Rejects text that lacks the prefix, has fewer than two characters after it (at least a digit
    // and the line feed), or does not end in a line feed.
    if (text.rfind(name, 0) != 0 || text.size() < name.size() + 2 || text.back() != '\n') return false;
    int parts = 1;
    bool digitSeen = false;
    // Stops before the last character, which is the line feed checked above.
    for (std::size_t i = name.size(); i + 1 < text.size(); ++i) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digitSeen = true;
        } else if (c == '.' && digitSeen) {
            ++parts;
            digitSeen = false;
        } else {
            return false;
        }
    }
    // "as85conv 1.2.3\n" passes with parts 3; "1.2.\n" ends with no digit after the last dot, and
    // "1.2\n" has only 2 parts.
    return parts == 3 && digitSeen;
}

TEST(CommandLine, HelpAndVersion) {
    Outcome help = runConverter({"--help"});
    EXPECT_EQ(help.status, as85conv::ExitOk);
    // Help goes to standard output, not standard error, and starts with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: as85conv", 0), 0u);
    Outcome version = runConverter({"--version"});
    EXPECT_EQ(version.status, as85conv::ExitOk);
    EXPECT_TRUE(isVersionLine(version.out)) << version.out;
}

}  // namespace
