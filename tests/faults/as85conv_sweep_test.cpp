// The converter's file failures, every one of them: a source larger than
// one read converted to a named output, once for each file call with that
// call failing. Each failure must end with one message that names the file
// and the error, exit status 2, every file closed, the source unchanged and
// no output file; an interrupted call is made again and changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "as85conv/command_line.h"
#include "support/assemble.h"
#include "sweep.h"

namespace {

namespace fs = std::filesystem;
using sweep::Call;
using sweep::CallRecord;
using sweep::Outcome;

class As85convSweep : public sweep::CompanionFixture {
protected:
    As85convSweep() : CompanionFixture("as85conv", "", true) {}

    void SetUp() override {
        folder = as85test::scratchFolder();
        // Some 135 KiB of Intel-style source: more than two reads.
        std::string source = "START:  MVI    A,10H   ; keeps the reads busy\n";
        for (int i = 0; i < 3000; ++i) source += "        LXI    H,1234H ; keeps the reads busy\n";
        source += "        JMP    START\n        END\n";
        as85test::writeFile(folder + "/PROG.A80", source);
    }

    Outcome run() override {
        fs::remove(folder + "/OUT.ASM");
        std::ostringstream out;
        std::ostringstream err;
        Outcome outcome;
        outcome.status = as85conv::run({folder + "/PROG.A80", "-o", folder + "/OUT.ASM"}, out, err);
        outcome.out = out.str();
        outcome.err = err.str();
        outcome.outputs = sweep::filesIn(folder, {"OUT.ASM"});
        outcome.inputs = sweep::filesIn(folder, {"PROG.A80"});
        return outcome;
    }

    std::string folder;
};

TEST_F(As85convSweep, EveryFileCallFailsInTurn) {
    Outcome clean;
    std::vector<CallRecord> calls = sweep::cleanCalls([&] { clean = run(); });
    ASSERT_EQ(clean.status, as85conv::ExitOk) << clean.err;
    ASSERT_TRUE(clean.outputs["OUT.ASM"].has_value());
    std::size_t reads = 0;
    for (const CallRecord& call : calls) reads += call.call == Call::Read;
    EXPECT_GE(reads, 2u) << "the source should take more than one read";
    failEveryCallInTurn(clean, calls);
}

TEST_F(As85convSweep, InterruptedCallsAreMadeAgain) {
    interruptEveryCallInTurn();
}

}  // namespace
