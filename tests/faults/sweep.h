// Helpers of the fault sweeps: the calls of a clean run, the error each kind
// of call is failed with, and what a trace of one fault says.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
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

}  // namespace sweep
