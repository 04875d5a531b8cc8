// The whole-file API that the programs other than the assembler use: a
// stream of lines written through FileWriterStream, then read back with
// readWholeFile, with each file call of the job failing in turn. A failure
// comes back from close() or the read as a value naming the step, the file
// and the error; a file whose writing failed is gone; an interrupted call is
// made again and changes nothing.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "support/assemble.h"
#include "sweep.h"

namespace {

namespace fs = std::filesystem;
using platform::FileError;
using platform::FileStep;
using sweep::Call;
using sweep::CallRecord;

// Some 190 KiB: several buffers to write and several blocks to read.
constexpr int LineCount = 20000;

std::string expectedText() {
    std::string text;
    for (int i = 0; i < LineCount; ++i) text += "line " + std::to_string(i) + " of the log\n";
    return text;
}

struct FileOutcome {
    FileError writeError;
    FileError readError;
    std::string readBack;
    bool fileLeft = false;
};

FileOutcome streamThenRead(const std::string& path) {
    FileOutcome outcome;
    fs::remove(path);
    {
        platform::FileWriter writer;
        outcome.writeError = writer.create(path);
        if (!outcome.writeError) {
            platform::FileWriterStream stream(writer);
            for (int i = 0; i < LineCount; ++i) stream << "line " << i << " of the log" << '\n';
            outcome.writeError = writer.close();
        }
    }
    outcome.fileLeft = fs::exists(path);
    if (!outcome.writeError) outcome.readError = platform::readWholeFile(path, outcome.readBack);
    return outcome;
}

FileStep stepOf(const CallRecord& call) {
    switch (call.call) {
        case Call::Open: return call.writing ? FileStep::Create : FileStep::Open;
        case Call::Read: return FileStep::Read;
        case Call::Write: return FileStep::Write;
        case Call::Close: return FileStep::Close;
        case Call::Seek: break;
    }
    return FileStep::None;
}

TEST(FilesSweep, EveryFileCallFailsInTurn) {
    std::string path = as85test::scratchFolder() + "/run.log";
    FileOutcome clean;
    std::vector<CallRecord> calls = sweep::cleanCalls([&] { clean = streamThenRead(path); });
    ASSERT_FALSE(clean.writeError) << clean.writeError.describe();
    ASSERT_FALSE(clean.readError) << clean.readError.describe();
    ASSERT_TRUE(clean.readBack == expectedText()) << "the text read back is not the text written";

    for (std::size_t k = 1; k <= calls.size(); ++k) {
        const CallRecord& call = calls[k - 1];
        int error = sweep::errorFor(call.call);
        SCOPED_TRACE(sweep::traceOf(k, calls, error));
        platform::faults::plan(k, error);
        FileOutcome outcome = streamThenRead(path);
        const FileError& got = call.writing ? outcome.writeError : outcome.readError;
        EXPECT_EQ(got.step, stepOf(call));
        EXPECT_EQ(got.name, path);
        EXPECT_EQ(got.number, error);
        if (call.writing) {
            EXPECT_FALSE(outcome.fileLeft) << "a file whose writing failed was left";
        }
        EXPECT_EQ(outcome.readBack, "");
        EXPECT_EQ(platform::faults::openFiles(), 0u);
    }
}

TEST(FilesSweep, InterruptedCallsAreMadeAgain) {
    std::string path = as85test::scratchFolder() + "/run.log";
    std::vector<CallRecord> calls = sweep::cleanCalls([&] { streamThenRead(path); });
    for (std::size_t k = 1; k <= calls.size(); ++k) {
        if (calls[k - 1].call == Call::Close) continue;  // never repeated; the sweep above covers it
        SCOPED_TRACE(sweep::traceOf(k, calls, EINTR));
        platform::faults::plan(k, EINTR);
        FileOutcome outcome = streamThenRead(path);
        EXPECT_FALSE(outcome.writeError) << outcome.writeError.describe();
        EXPECT_FALSE(outcome.readError) << outcome.readError.describe();
        EXPECT_TRUE(outcome.readBack == expectedText()) << "the text read back is not the text written";
    }
}

}  // namespace
