// The simulator's file failures, every one of them: a listing larger than
// one read is loaded and run with its trace written to a log file, once for
// each file call with that call failing. Each failure must end with one
// message that names the file and the error, exit status 2, every file
// closed and no log file left; an interrupted call is made again and
// changes nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "as85sim/command_line.h"
#include "support/assemble.h"
#include "sweep.h"

namespace {

namespace fs = std::filesystem;
using sweep::Call;
using sweep::CallRecord;

struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
    std::optional<std::string> log;
};

// "as85sim: cannot write NAME: No space left on device".
std::string messageFor(const CallRecord& call, int error) {
    const char* verb = "";
    switch (call.call) {
        case Call::Open: verb = call.writing ? "create" : "open"; break;
        case Call::Read: verb = "read"; break;
        case Call::Write: verb = "write"; break;
        case Call::Close: verb = "close"; break;
        case Call::Seek: verb = "seek"; break;
    }
    return std::string("as85sim: cannot ") + verb + " " + call.name + ": " + std::strerror(error) + "\n";
}

class As85simSweep : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The assembler makes the listing, some 150 KiB: three reads. The
        // run steps through 3,000 instructions, a trace of several buffers.
        platform::faults::plan(0, 0);
        std::string source = "START:  MVI A,10\n";
        for (int i = 0; i < 3000; ++i) source += "        MVI B,20        ; one line of the trace\n";
        source += "        HLT\n        .END START\n";
        folder = new std::string(as85test::scratchFolder());
        as85test::writeFile(*folder + "/PROG.ASM", source);
        as85test::Assembly made = as85test::runProgram({"as85", (*folder + "/PROG.ASM").c_str()});
        ASSERT_EQ(made.status, 0);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    static Outcome run() {
        std::string log = *folder + "/RUN.LOG";
        fs::remove(log);
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        Outcome outcome;
        outcome.status = as85sim::run({"--trace", "--log", log, *folder + "/PROG.LST"}, in, out, err);
        outcome.out = out.str();
        outcome.err = err.str();
        if (fs::exists(log)) outcome.log = as85test::readFile(log);
        return outcome;
    }

    static std::string* folder;
};

std::string* As85simSweep::folder = nullptr;

TEST_F(As85simSweep, EveryFileCallFailsInTurn) {
    Outcome clean;
    std::vector<CallRecord> calls = sweep::cleanCalls([&] { clean = run(); });
    ASSERT_EQ(clean.status, as85sim::ExitOk) << clean.err;
    ASSERT_TRUE(clean.log.has_value());
    std::size_t reads = 0;
    std::size_t writes = 0;
    for (const CallRecord& call : calls) {
        reads += call.call == Call::Read;
        writes += call.call == Call::Write;
    }
    EXPECT_GE(reads, 2u) << "the listing should take more than one read";
    EXPECT_GE(writes, 2u) << "the log should take more than one write";

    for (std::size_t k = 1; k <= calls.size(); ++k) {
        int error = sweep::errorFor(calls[k - 1].call);
        SCOPED_TRACE(sweep::traceOf(k, calls, error));
        platform::faults::plan(k, error);
        Outcome outcome = run();
        EXPECT_EQ(outcome.status, as85sim::ExitFailure);
        EXPECT_EQ(outcome.err, messageFor(calls[k - 1], error));
        EXPECT_FALSE(outcome.log.has_value()) << "a log whose writing failed was left";
        EXPECT_EQ(platform::faults::openFiles(), 0u);
    }
}

TEST_F(As85simSweep, InterruptedCallsAreMadeAgain) {
    Outcome clean;
    std::vector<CallRecord> calls = sweep::cleanCalls([&] { clean = run(); });
    for (std::size_t k = 1; k <= calls.size(); ++k) {
        SCOPED_TRACE(sweep::traceOf(k, calls, EINTR));
        platform::faults::plan(k, EINTR);
        Outcome outcome = run();
        EXPECT_EQ(platform::faults::openFiles(), 0u);
        if (calls[k - 1].call == Call::Close) {
            EXPECT_EQ(outcome.status, as85sim::ExitFailure);
            EXPECT_EQ(outcome.err, messageFor(calls[k - 1], EINTR));
            continue;
        }
        EXPECT_EQ(outcome.status, clean.status);
        EXPECT_EQ(outcome.err, clean.err);
        EXPECT_EQ(outcome.out, clean.out);
        EXPECT_TRUE(outcome.log == clean.log) << "the log differs from the clean run's";
    }
}

}  // namespace
