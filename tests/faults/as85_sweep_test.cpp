// The assembler's file failures, every one of them: a job that reads the
// source twice in more than one block and writes a listing of several
// buffers is run once for each file call it makes, with that call failing.
// Each failure must end the run with its one report line and exit status,
// leave the source as it was and every file open closed, and leave each
// output either complete or gone; never the summary line after a lost write.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "support/assemble.h"
#include "sweep.h"

namespace {

namespace fs = std::filesystem;
using sweep::Call;
using sweep::CallRecord;

constexpr std::string_view Banner =
    "\r\n"
    " Orsaketh\r\n"
    "                Veltrandor\r\n"
    "       ******* 8085/8080 Cross Assembler *******\r\n"
    "\r\n";

// Exit statuses of the documentation's table of file errors.
constexpr int OpenFailed = 162;
constexpr int CreateFailed = 165;
constexpr int WriteFailed = 166;
constexpr int CloseFailed = 160;

struct Outcome {
    int status = 0;
    std::string console;
    std::optional<std::string> listing;
    std::optional<std::string> hex;
    std::string source;
};

// The source is larger than the 64 KiB the assembler reads at a time, so
// each pass reads it in two blocks, and its listing takes several buffers.
std::string bigSource() {
    std::string text = "START:  MVI A,10\n";
    for (int i = 0; i < 3000; ++i) text += "        MVI B,20        ; keeps the buffers busy\n";
    text += "        JMP START\n        .END\n";
    return text;
}

class As85Sweep : public ::testing::Test {
protected:
    void SetUp() override {
        folder = as85test::scratchFolder();
        source = folder + "/PROG.ASM";
        as85test::writeFile(source, sourceText);
    }

    Outcome run() {
        fs::remove(folder + "/PROG.LST");
        fs::remove(folder + "/PROG.HEX");
        Outcome outcome;
        as85test::Assembly assembly = as85test::runProgram({"as85", source.c_str()});
        outcome.status = assembly.status;
        outcome.console = assembly.console;
        if (fs::exists(folder + "/PROG.LST")) outcome.listing = as85test::readFile(folder + "/PROG.LST");
        if (fs::exists(folder + "/PROG.HEX")) outcome.hex = as85test::readFile(folder + "/PROG.HEX");
        outcome.source = as85test::readFile(source);
        return outcome;
    }

    // The report the documentation gives for this call failing with error.
    struct Report {
        int status;
        std::string console;
    };
    Report reportFor(std::size_t number, const std::vector<CallRecord>& calls, int error) const {
        const CallRecord& call = calls[number - 1];
        auto line = [&](const char* label, const std::string& name, int status) {
            return Report{status, std::string(Banner) + label + name + ". Dos Error Code " + std::to_string(error) +
                                      "\r\n"};
        };
        switch (call.call) {
            case Call::Open: return call.writing ? line("Create : ", call.name, CreateFailed) : line("Open : ", call.name, OpenFailed);
            // A source that cannot be read at all did not open.
            case Call::Read:
                return line(sweep::firstReadSinceOpen(number, calls) ? "Open : " : "Read : ", call.name, OpenFailed);
            case Call::Write: return line("Write : ", call.name, WriteFailed);
            case Call::Close: return line("Close : ", "", CloseFailed);
            case Call::Seek: break;
        }
        ADD_FAILURE() << "the assembler never seeks";
        return {};
    }

    const std::string sourceText = bigSource();
    std::string folder;
    std::string source;
};

TEST_F(As85Sweep, EveryFileCallFailsInTurn) {
    Outcome clean;
    std::vector<CallRecord> calls = sweep::cleanCalls([&] { clean = run(); });
    ASSERT_EQ(clean.status, 0);
    ASSERT_EQ(clean.console, std::string(Banner) + " No errors.\r\n");
    ASSERT_TRUE(clean.listing && clean.hex);

    // The job reaches the paths that nothing else can: a read that fails after
    // a good one, and a failed close of each file.
    int laterReads = 0;
    int closes = 0;
    for (std::size_t n = 1; n <= calls.size(); ++n) {
        if (calls[n - 1].call == Call::Read && !sweep::firstReadSinceOpen(n, calls)) ++laterReads;
        if (calls[n - 1].call == Call::Close) ++closes;
    }
    EXPECT_GE(laterReads, 2);  // at least one in each pass
    EXPECT_EQ(closes, 4);      // the source twice, the listing, the hex file

    for (std::size_t k = 1; k <= calls.size(); ++k) {
        int error = sweep::errorFor(calls[k - 1].call);
        SCOPED_TRACE(sweep::traceOf(k, calls, error));
        platform::faults::plan(k, error);
        Outcome outcome = run();
        Report expected = reportFor(k, calls, error);
        EXPECT_EQ(outcome.status, expected.status);
        EXPECT_EQ(outcome.console, expected.console);
        EXPECT_EQ(platform::faults::openFiles(), 0u);
        EXPECT_TRUE(outcome.source == sourceText) << "the source was changed";
        if (outcome.listing) {
            EXPECT_TRUE(*outcome.listing == *clean.listing) << "an unfinished listing was left";
        }
        if (outcome.hex) {
            EXPECT_TRUE(*outcome.hex == *clean.hex) << "an unfinished hex file was left";
        }
    }
}

// A call that a signal interrupts is made again, and the run is the clean
// one; only a close is not repeated (the file is gone either way), and its
// failure is reported like any other.
TEST_F(As85Sweep, InterruptedCallsAreMadeAgain) {
    Outcome clean;
    std::vector<CallRecord> calls = sweep::cleanCalls([&] { clean = run(); });
    for (std::size_t k = 1; k <= calls.size(); ++k) {
        SCOPED_TRACE(sweep::traceOf(k, calls, EINTR));
        platform::faults::plan(k, EINTR);
        Outcome outcome = run();
        EXPECT_EQ(platform::faults::openFiles(), 0u);
        if (calls[k - 1].call == Call::Close) {
            EXPECT_EQ(outcome.status, CloseFailed);
            EXPECT_EQ(outcome.console, reportFor(k, calls, EINTR).console);
            continue;
        }
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(outcome.console, clean.console);
        EXPECT_TRUE(outcome.listing == clean.listing) << "the listing differs from the clean run's";
        EXPECT_TRUE(outcome.hex == clean.hex) << "the hex file differs from the clean run's";
    }
}

}  // namespace
