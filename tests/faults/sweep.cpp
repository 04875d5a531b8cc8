#include "sweep.h"

#include <cerrno>

namespace sweep {

std::vector<CallRecord> cleanCalls(const std::function<void()>& job) {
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
    return EIO;
}

std::string traceOf(std::size_t number, const std::vector<CallRecord>& calls, int error) {
    const CallRecord& call = calls[number - 1];
    return "call " + std::to_string(number) + " of " + std::to_string(calls.size()) + ": " +
           platform::faults::callName(call.call) + (call.writing ? " (output) " : " ") + call.name + ", error " +
           std::to_string(error);
}

bool firstReadSinceOpen(std::size_t number, const std::vector<CallRecord>& calls) {
    for (std::size_t i = number - 1; i-- > 0;) {
        if (calls[i].name != calls[number - 1].name) continue;
        if (calls[i].call == Call::Open) return true;
        if (calls[i].call == Call::Read) return false;
    }
    return true;
}

}  // namespace sweep
