// The assembler's file failures, every one of them: a job that reads the
// source twice in more than one block and writes a listing of several
// buffers is run once for each file call it makes, with that call failing.
// Each failure must end the run with its one report line and exit status,
// leave the source as it was and every file open closed, and leave each
// output either complete or gone; never the summary line after a lost write.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/assemble.h"
#include "sweep.h"

namespace {

namespace fs = std::filesystem;
using sweep::Call;
using sweep::CallRecord;
using sweep::Outcome;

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

// The source is larger than the 64 KiB the assembler reads at a time, so
// each pass reads it in two blocks, and its listing takes several buffers.
std::string bigSource() {
    std::string text = "START:  MVI A,10\n";
    for (int i = 0; i < 3000; ++i) text += "        MVI B,20        ; keeps the buffers busy\n";
    text += "        JMP START\n        .END\n";
    return text;
}

class As85Sweep : public sweep::Fixture {
protected:
    void SetUp() override {
        folder = as85test::scratchFolder();
        as85test::writeFile(folder + "/PROG.ASM", bigSource());
    }

    Outcome run() override {
        fs::remove(folder + "/PROG.LST");
        fs::remove(folder + "/PROG.HEX");
        Outcome outcome;
        as85test::Assembly assembly = as85test::runProgram({"as85", (folder + "/PROG.ASM").c_str()});
        outcome.status = assembly.status;
        outcome.out = assembly.console;
        outcome.outputs = sweep::filesIn(folder, {"PROG.LST", "PROG.HEX"});
        outcome.inputs = sweep::filesIn(folder, {"PROG.ASM"});
        return outcome;
    }

    // The report the documentation gives for this call failing with error;
    // each output either complete or gone, the source as it was.
    void expectFailure(const Outcome& failed, const Outcome& clean, std::size_t number,
                       const std::vector<CallRecord>& calls, int error) override {
        const CallRecord& call = calls[number - 1];
        auto expectReport = [&](const char* label, const std::string& name, int status) {
            EXPECT_EQ(failed.status, status);
            EXPECT_EQ(failed.out, std::string(Banner) + label + name + ". Dos Error Code " + std::to_string(error) + "\r\n");
        };
        switch (call.call) {
            case Call::Open:
                if (call.writing) {
                    expectReport("Create : ", call.name, CreateFailed);
                } else {
                    expectReport("Open : ", call.name, OpenFailed);
                }
                break;
            // A source that cannot be read at all did not open.
            case Call::Read:
                expectReport(sweep::firstReadSinceOpen(number, calls) ? "Open : " : "Read : ", call.name, OpenFailed);
                break;
            case Call::Write: expectReport("Write : ", call.name, WriteFailed); break;
            case Call::Close: expectReport("Close : ", "", CloseFailed); break;
            case Call::Seek: ADD_FAILURE() << "the assembler never seeks"; break;
        }
        for (const auto& [name, content] : failed.outputs) {
            if (content) {
                EXPECT_TRUE(content == clean.outputs.at(name)) << "an unfinished " << name << " was left";
            }
        }
        EXPECT_TRUE(failed.inputs == clean.inputs) << "the source was changed";
    }

    std::string folder;
};

TEST_F(As85Sweep, EveryFileCallFailsInTurn) {
    Outcome clean;
    std::vector<CallRecord> calls = sweep::cleanCalls([&] { clean = run(); });
    ASSERT_EQ(clean.status, 0);
    ASSERT_EQ(clean.out, std::string(Banner) + " No errors.\r\n");
    ASSERT_TRUE(clean.outputs["PROG.LST"] && clean.outputs["PROG.HEX"]);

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
    failEveryCallInTurn(clean, calls);
}

// A call that a signal interrupts is made again, and the run is the clean
// one; only a close is not repeated (the file is gone either way), and its
// failure is reported like any other.
TEST_F(As85Sweep, InterruptedCallsAreMadeAgain) {
    interruptEveryCallInTurn();
}

}  // namespace
