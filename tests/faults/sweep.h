// The fault sweep: a program's job run once with no fault, then once for
// each file call it made, that call failing, and once more for each call
// with the call interrupted by a signal. Each program's test says what its
// job is and what a failed run must leave; the loops are here.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_faults.h"

namespace sweep {

using platform::faults::Call;
using platform::faults::CallRecord;

// The calls that job makes when none fails.
std::vector<CallRecord> cleanCalls(const std::function<void()>& job);

// A plausible error for each kind of call: a refused open, a disk that
// fails to read, a full disk, a close that loses the last bytes.
int errorFor(Call call);

// "call 7 of 16: write PROG.LST, error 28".
std::string traceOf(std::size_t number, const std::vector<CallRecord>& calls, int error);

// Whether the read numbered (from 1) in calls is the first on its file since
// that file was opened.
bool firstReadSinceOpen(std::size_t number, const std::vector<CallRecord>& calls);

// What a run left: its status, what it printed (the assembler's console is
// its standard output), and the files it writes and reads, each as it was
// left (nullopt: not there).
struct Outcome {
    int status = 0;
    std::string out;
    std::string err;
    std::map<std::string, std::optional<std::string>> outputs;
    std::map<std::string, std::optional<std::string>> inputs;
    bool operator==(const Outcome&) const = default;
};

// The named files of folder as they are now.
std::map<std::string, std::optional<std::string>> filesIn(const std::string& folder,
                                                          const std::vector<std::string>& names);

class Fixture : public ::testing::Test {
protected:
    // The job, from the same start each time: its outputs removed first.
    virtual Outcome run() = 0;
    // What a run must have left when the call numbered (from 1) in calls
    // failed with error; clean is the run without a fault.
    virtual void expectFailure(const Outcome& failed, const Outcome& clean, std::size_t number,
                               const std::vector<CallRecord>& calls, int error) = 0;

    // Makes each call of the clean run fail in turn. Every failure also
    // leaves no file open.
    void failEveryCallInTurn(const Outcome& clean, const std::vector<CallRecord>& calls);
    // An interrupted call is made again and the run is the clean one; only a
    // close is not repeated (the file is gone either way), and it fails as
    // any other failed close.
    void interruptEveryCallInTurn();
};

// The companions' rule for a failed run: exit status 2, one message
// "PROGRAM: cannot VERB NAME: ERROR" (plus "; nothing written" for an output
// where the program says so), nothing on standard output where the failure
// stops the program before it prints (the simulator still reports a run
// whose log failed), no output left and every input as it was.
class CompanionFixture : public Fixture {
protected:
    CompanionFixture(std::string_view program, std::string_view nothingWritten, bool quietOnFailure)
        : program_(program), nothingWritten_(nothingWritten), quietOnFailure_(quietOnFailure) {}

    std::string messageFor(const CallRecord& call, int error) const;
    void expectFailure(const Outcome& failed, const Outcome& clean, std::size_t number,
                       const std::vector<CallRecord>& calls, int error) override;

private:
    std::string program_;
    std::string nothingWritten_;
    bool quietOnFailure_;
};

}  // namespace sweep
