/*
 * Runs the fault sweep. cleanCalls runs a job with no fault planned and returns the call log.
 * failEveryCallInTurn and interruptEveryCallInTurn then replay the job once for each logged call,
 * planning platform::faults to hit call k with the error that errorFor picks, or with EINTR. Each
 * replay is labelled by traceOf, judged by the subclass's expectFailure, and checked to leave no
 * file open. Calls are numbered from 1 throughout, the same numbering plan receives.
 */
#include "sweep.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "support/assemble.h"

namespace sweep {

std::vector<CallRecord> cleanCalls(const std::function<void()>& job) {
    // Calls are numbered from 1, so planning call 0 gives the run in which no call fails.
    platform::faults::plan(0, 0);
    job();
    return platform::faults::log();
}

int errorFor(Call call) {
    switch (call) {
        case Call::Open: return EACCES;
        case Call::Write: return ENOSPC;
        case Call::Read:
        case Call::Seek:
        case Call::Close: return EIO;
    }
    // Reached only for a value outside the named enumerators, since the switch returns for each of
    // them.
    return EIO;
}

std::string traceOf(std::size_t number, const std::vector<CallRecord>& calls, int error) {
    // number counts from 1, so call 1 is calls[0]; it must lie between 1 and calls.size(). A
    // writing record is marked " (output) " in the trace.
    const CallRecord& call = calls[number - 1];
    return "call " + std::to_string(number) + " of " + std::to_string(calls.size()) + ": " +
           platform::faults::callName(call.call) + (call.writing ? " (output) " : " ") + call.name + ", error " +
           std::to_string(error);
}

bool firstReadSinceOpen(std::size_t number, const std::vector<CallRecord>& calls) {
    // Walks backward from index number-2 down to 0. The post-decrement in the condition visits
    // index 0 and keeps the unsigned i from wrapping. For number 3 it visits 1, then 0; for number
    // 1 the body never runs.
    for (std::size_t i = number - 1; i-- > 0;) {
        if (calls[i].name != calls[number - 1].name) continue;
        if (calls[i].call == Call::Open) return true;
        if (calls[i].call == Call::Read) return false;
    }
    // Reaching the start with no earlier open or read on this name counts as the first read.
    return true;
}

std::map<std::string, std::optional<std::string>> filesIn(const std::string& folder,
                                                          const std::vector<std::string>& names) {
    std::map<std::string, std::optional<std::string>> files;
    for (const std::string& name : names) {
        std::string path = folder + "/" + name;
        // A missing file maps to nullopt, so absence is told apart from an empty file.
        files[name] = std::filesystem::exists(path) ? std::optional(as85test::readFile(path)) : std::nullopt;
    }
    return files;
}

void Fixture::failEveryCallInTurn(const Outcome& clean, const std::vector<CallRecord>& calls) {
    // k runs over the same 1-based numbers that plan takes, one replay per call of the clean run.
    for (std::size_t k = 1; k <= calls.size(); ++k) {
        int error = errorFor(calls[k - 1].call);
        SCOPED_TRACE(traceOf(k, calls, error));
        platform::faults::plan(k, error);
        Outcome failed = run();
        expectFailure(failed, clean, k, calls, error);
        // Checked after every replay, so the trace ties a leaked handle to the call that failed.
        EXPECT_EQ(platform::faults::openFiles(), 0u);
    }
}

void Fixture::interruptEveryCallInTurn() {
    Outcome clean;
    // The lambda keeps the clean outcome as the reference while cleanCalls collects its calls.
    std::vector<CallRecord> calls = cleanCalls([&] { clean = run(); });
    for (std::size_t k = 1; k <= calls.size(); ++k) {
        SCOPED_TRACE(traceOf(k, calls, EINTR));
        platform::faults::plan(k, EINTR);
        Outcome outcome = run();
        EXPECT_EQ(platform::faults::openFiles(), 0u);
        // An interrupted close is not repeated, so it must meet the failure rule, with EINTR as
        // the error.
        if (calls[k - 1].call == Call::Close) {
            expectFailure(outcome, clean, k, calls, EINTR);
            continue;
        }
        EXPECT_EQ(outcome.status, clean.status);
        EXPECT_EQ(outcome.out, clean.out);
        EXPECT_EQ(outcome.err, clean.err);
        EXPECT_TRUE(outcome.outputs == clean.outputs) << "an output differs from the clean run's";
        EXPECT_TRUE(outcome.inputs == clean.inputs) << "an input was changed";
    }
}

std::string CompanionFixture::messageFor(const CallRecord& call, int error) const {
    const char* verb = "";
    switch (call.call) {
        case Call::Open: verb = call.writing ? "create" : "open"; break;
        case Call::Read: verb = "read"; break;
        case Call::Write: verb = "write"; break;
        case Call::Close: verb = "close"; break;
        case Call::Seek: verb = "seek"; break;
    }
    // The message always ends with a newline; nothingWritten_ is appended only when the failed
    // call's record is marked writing.
    return program_ + ": cannot " + verb + " " + call.name + ": " + std::strerror(error) +
           (call.writing ? nothingWritten_ : "") + "\n";
}

void CompanionFixture::expectFailure(const Outcome& failed, const Outcome& clean, std::size_t number,
                                     const std::vector<CallRecord>& calls, int error) {
    constexpr int ExitFailure = 2;
    EXPECT_EQ(failed.status, ExitFailure);
    EXPECT_EQ(failed.err, messageFor(calls[number - 1], error));
    // Standard output is required to be empty only when the fixture was built with quietOnFailure.
    if (quietOnFailure_) {
        EXPECT_EQ(failed.out, "");
    }
    // A failed run may leave no output file at all, so each entry must be nullopt.
    for (const auto& [name, content] : failed.outputs) {
        EXPECT_FALSE(content.has_value()) << "a failed run left its output " << name;
    }
    EXPECT_TRUE(failed.inputs == clean.inputs) << "an input was changed";
}

}  // namespace sweep
