// The converter's file failures, every one of them: a source larger than
// one read converted to a named output, once for each file call with that
// call failing. Each failure must end with one message that names the file
// and the error, exit status 2, every file closed, the source unchanged and
// no output file; an interrupted call is made again and changes nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "command_line.h"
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
    std::optional<std::string> output;
    std::string source;
};

// "as85conv: cannot write NAME: No space left on device".
std::string messageFor(const CallRecord& call, int error) {
    const char* verb = "";
    switch (call.call) {
        case Call::Open: verb = call.writing ? "create" : "open"; break;
        case Call::Read: verb = "read"; break;
        case Call::Write: verb = "write"; break;
        case Call::Close: verb = "close"; break;
        case Call::Seek: verb = "seek"; break;
    }
    return std::string("as85conv: cannot ") + verb + " " + call.name + ": " + std::strerror(error) + "\n";
}

class As85convSweep : public ::testing::Test {
protected:
    void SetUp() override {
        folder = as85test::scratchFolder();
        // Some 135 KiB of Intel-style source: more than two reads.
        sourceText = "START:  MVI    A,10H   ; keeps the reads busy\n";
        for (int i = 0; i < 3000; ++i) sourceText += "        LXI    H,1234H ; keeps the reads busy\n";
        sourceText += "        JMP    START\n        END\n";
        as85test::writeFile(folder + "/PROG.A80", sourceText);
    }

    Outcome run() {
        std::string output = folder + "/OUT.ASM";
        fs::remove(output);
        std::ostringstream out;
        std::ostringstream err;
        Outcome outcome;
        outcome.status = as85conv::run({folder + "/PROG.A80", "-o", output}, out, err);
        outcome.out = out.str();
        outcome.err = err.str();
        if (fs::exists(output)) outcome.output = as85test::readFile(output);
        outcome.source = as85test::readFile(folder + "/PROG.A80");
        return outcome;
    }

    std::string folder;
    std::string sourceText;
};

TEST_F(As85convSweep, EveryFileCallFailsInTurn) {
    Outcome clean;
    std::vector<CallRecord> calls = sweep::cleanCalls([&] { clean = run(); });
    ASSERT_EQ(clean.status, as85conv::ExitOk) << clean.err;
    ASSERT_TRUE(clean.output.has_value());
    std::size_t reads = 0;
    for (const CallRecord& call : calls) reads += call.call == Call::Read;
    EXPECT_GE(reads, 2u) << "the source should take more than one read";

    for (std::size_t k = 1; k <= calls.size(); ++k) {
        int error = sweep::errorFor(calls[k - 1].call);
        SCOPED_TRACE(sweep::traceOf(k, calls, error));
        platform::faults::plan(k, error);
        Outcome outcome = run();
        EXPECT_EQ(outcome.status, as85conv::ExitFailure);
        EXPECT_EQ(outcome.err, messageFor(calls[k - 1], error));
        EXPECT_EQ(outcome.out, "");
        EXPECT_FALSE(outcome.output.has_value()) << "a failed run left its output";
        EXPECT_TRUE(outcome.source == sourceText) << "the source was changed";
        EXPECT_EQ(platform::faults::openFiles(), 0u);
    }
}

TEST_F(As85convSweep, InterruptedCallsAreMadeAgain) {
    Outcome clean;
    std::vector<CallRecord> calls = sweep::cleanCalls([&] { clean = run(); });
    for (std::size_t k = 1; k <= calls.size(); ++k) {
        SCOPED_TRACE(sweep::traceOf(k, calls, EINTR));
        platform::faults::plan(k, EINTR);
        Outcome outcome = run();
        EXPECT_EQ(platform::faults::openFiles(), 0u);
        if (calls[k - 1].call == Call::Close) {
            EXPECT_EQ(outcome.status, as85conv::ExitFailure);
            EXPECT_EQ(outcome.err, messageFor(calls[k - 1], EINTR));
            continue;
        }
        EXPECT_EQ(outcome.status, clean.status);
        EXPECT_EQ(outcome.err, clean.err);
        EXPECT_TRUE(outcome.output == clean.output) << "the output differs from the clean run's";
    }
}

}  // namespace
