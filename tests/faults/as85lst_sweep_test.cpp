// The companion's file failures, every one of them: its conversion and its
// diagnostics, run on a listing larger than one read, once for each file call
// with that call failing. Each failure must end with one message that names
// the file and the error, exit status 2, every file closed, and no output
// file at all; an interrupted call is made again and changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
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
using sweep::Outcome;

struct Job {
    const char* name;
    std::vector<std::string> args;  // after the listing's and source's folder is prefixed
    const char* output;             // the file the job writes, or null
};

void PrintTo(const Job& job, std::ostream* out) {
    *out << job.name;
}

class As85lstSweep : public sweep::CompanionFixture, public ::testing::WithParamInterface<Job> {
protected:
    As85lstSweep() : CompanionFixture("as85lst", "; nothing written", true) {}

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

    Outcome run() override {
        const Job& job = GetParam();
        std::vector<std::string> args;
        for (const std::string& arg : job.args) args.push_back(arg.find('.') != std::string::npos ? *folder + "/" + arg : arg);
        std::vector<std::string> outputs;
        if (job.output != nullptr) outputs.emplace_back(job.output);
        for (const std::string& output : outputs) fs::remove(*folder + "/" + output);
        std::ostringstream out;
        std::ostringstream err;
        Outcome outcome;
        outcome.status = as85lst::run(args, out, err);
        outcome.out = out.str();
        outcome.err = err.str();
        outcome.outputs = sweep::filesIn(*folder, outputs);
        outcome.inputs = sweep::filesIn(*folder, {"PROG.LST", "PROG.ASM"});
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
    if (GetParam().output != nullptr) {
        ASSERT_TRUE(clean.outputs[GetParam().output].has_value());
    }
    std::size_t reads = 0;
    for (const CallRecord& call : calls) reads += call.call == Call::Read && call.name.ends_with(".LST");
    EXPECT_GE(reads, 2u) << "the listing should take more than one read";
    failEveryCallInTurn(clean, calls);
}

TEST_P(As85lstSweep, InterruptedCallsAreMadeAgain) {
    interruptEveryCallInTurn();
}

INSTANTIATE_TEST_SUITE_P(Jobs, As85lstSweep,
                         ::testing::Values(Job{"ihex", {"ihex", "PROG.LST", "-o", "OUT.IHX"}, "OUT.IHX"},
                                           Job{"bin", {"bin", "PROG.LST"}, "PROG.BIN"},
                                           Job{"diag", {"diag", "PROG.LST", "PROG.ASM"}, nullptr}),
                         [](const ::testing::TestParamInfo<Job>& job) { return std::string(job.param.name); });

}  // namespace
