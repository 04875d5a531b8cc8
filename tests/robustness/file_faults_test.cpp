// Failures of the file system end the run with one report line in the
// program's fixed form and a non-zero status, never with a summary. The tests
// run as root, so faults come from what root cannot get around either: a
// name that does not exist, a folder where a file is expected, a device that
// is always full, and a file-size limit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include "as85/driver.h"
#include "platform/output_file.h"
#include "robustness.h"

namespace fs = std::filesystem;
using as85test::readFile;
using as85test::scratchFolder;
using as85test::writeFile;
using robustness::exists;
using robustness::failureConsole;
using robustness::runOn;

namespace {

constexpr std::string_view Program =
    "START:  MVI A,10\n"
    "        JMP START\n"
    "        .END\n";

constexpr int OpenFailed = 162;
constexpr int CreateFailed = 165;
constexpr int WriteFailed = 166;

TEST(FileFaults, MissingSource) {
    std::string folder = scratchFolder();
    auto run = runOn(folder + "/NONE.ASM");
    EXPECT_EQ(run.status, OpenFailed);
    EXPECT_EQ(run.console, failureConsole("Open : ", folder + "/NONE.ASM", ENOENT));
    EXPECT_TRUE(fs::is_empty(folder));
}

// A folder opens like a file on this host; its first read fails, and that is
// reported as the failed open it amounts to: no pass runs, nothing is written.
TEST(FileFaults, SourceIsAFolder) {
    std::string folder = scratchFolder();
    fs::create_directory(folder + "/DIR.ASM");
    auto run = runOn(folder + "/DIR.ASM");
    EXPECT_EQ(run.status, OpenFailed);
    EXPECT_EQ(run.console, failureConsole("Open : ", folder + "/DIR.ASM", EISDIR));
    EXPECT_FALSE(exists(folder + "/DIR.LST"));
    EXPECT_FALSE(exists(folder + "/DIR.HEX"));
}

// A folder already named like an output cannot be created as a file.
TEST(FileFaults, OutputNameIsAFolder) {
    for (const char* output : {"PROG.LST", "PROG.HEX"}) {
        SCOPED_TRACE(output);
        std::string folder = scratchFolder();
        writeFile(folder + "/PROG.ASM", Program);
        fs::create_directory(folder + "/" + output);
        auto run = runOn(folder + "/PROG.ASM");
        EXPECT_EQ(run.status, CreateFailed);
        EXPECT_EQ(run.console, failureConsole("Create : ", folder + "/" + output, EISDIR));
        EXPECT_TRUE(fs::is_directory(folder + "/" + output));
        EXPECT_EQ(readFile(folder + "/PROG.ASM"), Program);
    }
    // The listing is created first: a folder in its place stops the hex file too.
    std::string folder = scratchFolder();
    writeFile(folder + "/PROG.ASM", Program);
    fs::create_directory(folder + "/PROG.LST");
    runOn(folder + "/PROG.ASM");
    EXPECT_FALSE(exists(folder + "/PROG.HEX"));
}

// An output that reaches a full device: every write fails with ENOSPC, at the
// latest when the file is closed and its buffer goes out.
TEST(FileFaults, OutputOnAFullDevice) {
    if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
    for (const char* output : {"PROG.LST", "PROG.HEX"}) {
        SCOPED_TRACE(output);
        std::string folder = scratchFolder();
        writeFile(folder + "/PROG.ASM", Program);
        fs::create_symlink("/dev/full", folder + "/" + output);
        auto run = runOn(folder + "/PROG.ASM");
        EXPECT_EQ(run.status, WriteFailed);
        EXPECT_EQ(run.console, failureConsole("Write : ", folder + "/" + output, ENOSPC));
    }
}

// The object writer's failed write is reported as a failed write of raw
// bytes, without a name.
TEST(FileFaults, ObjectFileOnAFullDevice) {
    if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
    std::string folder = scratchFolder();
    writeFile(folder + "/PROG.ASM", Program);
    fs::create_symlink("/dev/full", folder + "/PROG.OBJ");

    std::FILE* console = std::tmpfile();
    ASSERT_NE(console, nullptr);
    platform::setConsoleStream(console);
    int status = as85::runAs85WithObject((folder + "/PROG.ASM").c_str());
    platform::setConsoleStream(nullptr);
    std::string text(static_cast<std::size_t>(std::ftell(console)), '\0');
    std::rewind(console);
    text.resize(std::fread(text.data(), 1, text.size(), console));
    std::fclose(console);

    EXPECT_EQ(status, WriteFailed);
    EXPECT_EQ(text, failureConsole("WrBin : ", "", ENOSPC));
}

// A failed run leaves nothing behind for the next one in the same process:
// the same program assembles exactly as it would have in a fresh one.
TEST(FileFaults, NextRunAfterAFailureIsClean) {
    if (!exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this host";
    std::string folder = scratchFolder();
    std::string big;
    for (int i = 0; i < 4000; ++i) big += "        NOP\n";
    writeFile(folder + "/PROG.ASM", big);
    fs::create_symlink("/dev/full", folder + "/PROG.LST");
    ASSERT_EQ(runOn(folder + "/PROG.ASM").status, WriteFailed);

    auto run = as85test::assemble(Program);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, std::string(robustness::Banner) + " No errors.\r\n");
    EXPECT_EQ(run.listing,
              " 0000  START\r\n"
              "\r\n"
              "  0000 3E 10    START:  MVI A,10\r\n"
              "  0002 C3 00 00         JMP START\r\n"
              "                        .END\r\n"
              "\r\n"
              " No errors.\r\n"
              "\r\n");
    EXPECT_EQ(run.hex, "3E10C30000\r\n");
}

struct ChildRun {
    int status = -1;  // exit status, or -1 when the child did not exit normally
    std::string console;
};

// Runs the built program on the source in a child process whose files may
// not grow beyond limit bytes. SIGXFSZ is ignored, so a write past the limit
// fails with EFBIG instead of killing the process.
ChildRun runWithFileSizeLimit(const std::string& source, rlim_t limit) {
    std::string consolePath = source + ".console";
    pid_t child = fork();
    if (child == 0) {
        int out = open(consolePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || dup2(out, STDOUT_FILENO) < 0) _exit(120);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit size{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(121);
        execl(AS85_BINARY, "as85", source.c_str(), static_cast<char*>(nullptr));
        _exit(122);
    }
    ChildRun result;
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return result;
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.console = readFile(consolePath);
    return result;
}

// Disk full part-way: the listing outgrows the limit while pass 2 is
// writing it, long before the end.
TEST(FileFaults, WriteFailsPartWay) {
    std::string folder = scratchFolder();
    std::string source = folder + "/PROG.ASM";
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "        NOP\n";
    text += "        .END\n";
    writeFile(source, text);

    ChildRun run = runWithFileSizeLimit(source, 4096);

    EXPECT_EQ(run.status, WriteFailed);
    EXPECT_EQ(run.console, failureConsole("Write : ", folder + "/PROG.LST", EFBIG));
    EXPECT_EQ(run.console.find("errors."), std::string::npos);
    // The head of a listing or hex file could pass for the whole: neither is left.
    EXPECT_FALSE(exists(folder + "/PROG.LST"));
    EXPECT_FALSE(exists(folder + "/PROG.HEX"));
    EXPECT_EQ(readFile(source), text);
}

// The same program with room enough: the limit itself is not what fails.
TEST(FileFaults, FileSizeLimitWithRoomToSpare) {
    std::string folder = scratchFolder();
    std::string source = folder + "/PROG.ASM";
    writeFile(source, Program);
    ChildRun run = runWithFileSizeLimit(source, 1 << 20);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, std::string(robustness::Banner) + " No errors.\r\n");
}

}  // namespace
