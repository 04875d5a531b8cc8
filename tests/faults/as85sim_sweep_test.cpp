// The simulator's file failures, every one of them: a listing larger than
// one read is loaded and run with its trace written to a log file, once for
// each file call with that call failing. Each failure must end with one
// message that names the file and the error, exit status 2, every file
// closed and no log file left; an interrupted call is made again and
// changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "as85sim/command_line.h"
#include "support/assemble.h"
#include "sweep.h"

namespace {

namespace fs = std::filesystem;
using sweep::Call;
using sweep::CallRecord;
using sweep::Outcome;

class As85simSweep : public sweep::CompanionFixture {
protected:
    As85simSweep() : CompanionFixture("as85sim", "", false) {}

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

    Outcome run() override {
        fs::remove(*folder + "/RUN.LOG");
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        Outcome outcome;
        outcome.status = as85sim::run({"--trace", "--log", *folder + "/RUN.LOG", *folder + "/PROG.LST"}, in, out, err);
        outcome.out = out.str();
        outcome.err = err.str();
        outcome.outputs = sweep::filesIn(*folder, {"RUN.LOG"});
        outcome.inputs = sweep::filesIn(*folder, {"PROG.LST"});
        return outcome;
    }

    static std::string* folder;
};

std::string* As85simSweep::folder = nullptr;

TEST_F(As85simSweep, EveryFileCallFailsInTurn) {
    Outcome clean;
    std::vector<CallRecord> calls = sweep::cleanCalls([&] { clean = run(); });
    ASSERT_EQ(clean.status, as85sim::ExitOk) << clean.err;
    ASSERT_TRUE(clean.outputs["RUN.LOG"].has_value());
    std::size_t reads = 0;
    std::size_t writes = 0;
    for (const CallRecord& call : calls) {
        reads += call.call == Call::Read;
        writes += call.call == Call::Write;
    }
    EXPECT_GE(reads, 2u) << "the listing should take more than one read";
    EXPECT_GE(writes, 2u) << "the log should take more than one write";
    failEveryCallInTurn(clean, calls);
}

TEST_F(As85simSweep, InterruptedCallsAreMadeAgain) {
    interruptEveryCallInTurn();
}

}  // namespace
