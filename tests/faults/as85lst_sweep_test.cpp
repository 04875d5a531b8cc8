// The companion's file failures, every one of them: its conversion and its
// diagnostics, run on a listing larger than one read, once for each file call
// with that call failing. Each failure must end with one message that names
// the file and the error, exit status 2, every file closed, and no output
// file at all; an interrupted call is made again and changes nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "as85lst/command_line.h"
#include "support/assemble.h"
#include "sweep.h"

namespace {

namespace fs = std::filesystem;
using sweep::Call;
using sweep::CallRecord;

constexpr int ExitFailure = 2;

struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
    std::optional<std::string> output;  // the file written, when there is one
};

struct Job {
    const char* name;
    std::vector<std::string> args;  // after the listing's and source's folder is prefixed
    const char* output;             // the file the job writes, or null
};

void PrintTo(const Job& job, std::ostream* out) {
    *out << job.name;
}

// "cannot read NAME: Input/output error", and for an output the promise
// that nothing is left of it.
std::string messageFor(const CallRecord& call, int error) {
    const char* verb = "";
    switch (call.call) {
        case Call::Open: verb = call.writing ? "create" : "open"; break;
        case Call::Read: verb = "read"; break;
        case Call::Write: verb = "write"; break;
        case Call::Close: verb = "close"; break;
        case Call::Seek: verb = "seek"; break;
    }
    return std::string("as85lst: cannot ") + verb + " " + call.name + ": " + std::strerror(error) +
           (call.writing ? "; nothing written" : "") + "\n";
}

class As85lstSweep : public ::testing::TestWithParam<Job> {
protected:
    static void SetUpTestSuite() {
        // The assembler makes the listing: one of some 190 KiB, so that it
        // takes more than one read. No fault is planned while it does.
        platform::faults::plan(0, 0);
        std::string source = "START:  MVI A,10\r\n";
        for (int i = 0; i < 3000; ++i) source += "        LXI HL,1234H    ; keeps the reads busy\r\n";
        source += "        JMP START\r\n        .END\r\n";
        folder = new std::string(as85test::scratchFolder());
        as85test::writeFile(*folder + "/PROG.ASM", source);
        as85test::Assembly made = as85test::runProgram({"as85", (*folder + "/PROG.ASM").c_str()});
        ASSERT_EQ(made.status, 0);
        ASSERT_GT(fs::file_size(*folder + "/PROG.LST"), std::uintmax_t{1} << 17);
    }
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    Outcome run() {
        const Job& job = GetParam();
        std::vector<std::string> args;
        for (const std::string& arg : job.args) args.push_back(arg.find('.') != std::string::npos ? *folder + "/" + arg : arg);
        std::string outputPath = job.output != nullptr ? *folder + "/" + job.output : "";
        if (!outputPath.empty()) fs::remove(outputPath);
        std::ostringstream out;
        std::ostringstream err;
        Outcome outcome;
        outcome.status = as85lst::run(args, out, err);
        outcome.out = out.str();
        outcome.err = err.str();
        if (!outputPath.empty() && fs::exists(outputPath)) outcome.output = as85test::readFile(outputPath);
        return outcome;
    }

    static std::string* folder;
};

std::string* As85lstSweep::folder = nullptr;

TEST_P(As85lstSweep, EveryFileCallFailsInTurn) {
    Outcome clean;
    std::vector<CallRecord> calls = sweep::cleanCalls([&] { clean = run(); });
    ASSERT_EQ(clean.status, 0) << clean.err;
    ASSERT_EQ(clean.err, "");
    ASSERT_EQ(clean.output.has_value(), GetParam().output != nullptr);
    std::size_t reads = 0;
    for (const CallRecord& call : calls) reads += call.call == Call::Read && call.name.ends_with(".LST");
    EXPECT_GE(reads, 2u) << "the listing should take more than one read";

    for (std::size_t k = 1; k <= calls.size(); ++k) {
        int error = sweep::errorFor(calls[k - 1].call);
        SCOPED_TRACE(sweep::traceOf(k, calls, error));
        platform::faults::plan(k, error);
        Outcome outcome = run();
        EXPECT_EQ(outcome.status, ExitFailure);
        EXPECT_EQ(outcome.err, messageFor(calls[k - 1], error));
        EXPECT_EQ(outcome.out, "");
        EXPECT_FALSE(outcome.output.has_value()) << "a failed run left its output";
        EXPECT_EQ(platform::faults::openFiles(), 0u);
    }
}

TEST_P(As85lstSweep, InterruptedCallsAreMadeAgain) {
    Outcome clean;
    std::vector<CallRecord> calls = sweep::cleanCalls([&] { clean = run(); });
    for (std::size_t k = 1; k <= calls.size(); ++k) {
        SCOPED_TRACE(sweep::traceOf(k, calls, EINTR));
        platform::faults::plan(k, EINTR);
        Outcome outcome = run();
        EXPECT_EQ(platform::faults::openFiles(), 0u);
        if (calls[k - 1].call == Call::Close) {
            EXPECT_EQ(outcome.status, ExitFailure);
            EXPECT_EQ(outcome.err, messageFor(calls[k - 1], EINTR));
            continue;
        }
        EXPECT_EQ(outcome.status, clean.status);
        EXPECT_EQ(outcome.err, clean.err);
        EXPECT_EQ(outcome.out, clean.out);
        EXPECT_TRUE(outcome.output == clean.output) << "the output differs from the clean run's";
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, As85lstSweep,
                         ::testing::Values(Job{"ihex", {"ihex", "PROG.LST", "-o", "OUT.IHX"}, "OUT.IHX"},
                                           Job{"bin", {"bin", "PROG.LST"}, "PROG.BIN"},
                                           Job{"diag", {"diag", "PROG.LST", "PROG.ASM"}, nullptr}),
                         [](const ::testing::TestParamInfo<Job>& job) { return std::string(job.param.name); });

}  // namespace
