// The file calls of the fault tests: the plain C library calls, counted and
// logged, with the one chosen call made to fail (see file_faults.h).
#include <cerrno>
#include <map>

#include "platform/file_calls.h"
#include "platform/file_faults.h"

namespace platform {

namespace {

// The plan and the log are module state, deliberately: a test process runs
// one program at a time.
std::size_t failingCall = 0;  // number of the call to fail, 0 for none
int failingError = 0;         // ... with this error
std::vector<faults::CallRecord> calls;
std::map<std::FILE*, faults::CallRecord> openedFiles;  // name and direction of each open file

// Logs a call on a known file; true when it is the one to fail.
bool logCall(faults::Call call, std::FILE* file) {
    auto opened = openedFiles.find(file);
    if (opened == openedFiles.end()) return false;  // a standard stream or the tests' own
    faults::CallRecord record = opened->second;
    record.call = call;
    record.failed = calls.size() + 1 == failingCall;
    calls.push_back(record);
    return record.failed;
}

int errorOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

}  // namespace

namespace faults {

void plan(std::size_t failing, int error) {
    failingCall = failing;
    failingError = error;
    calls.clear();
}

const std::vector<CallRecord>& log() {
    return calls;
}

std::size_t openFiles() {
    return openedFiles.size();
}

const char* callName(Call call) {
    switch (call) {
        case Call::Open: return "open";
        case Call::Read: return "read";
        case Call::Write: return "write";
        case Call::Seek: return "seek";
        case Call::Close: return "close";
    }
    return "?";
}

}  // namespace faults

FileOpened fileOpen(const char* name, const char* mode) {
    faults::CallRecord record{faults::Call::Open, name, mode[0] != 'r', false};
    record.failed = calls.size() + 1 == failingCall;
    calls.push_back(record);
    if (record.failed) return {nullptr, failingError};
    errno = 0;
    std::FILE* file = std::fopen(name, mode);
    if (file == nullptr) return {nullptr, errorOr(EIO)};
    std::setvbuf(file, nullptr, _IONBF, 0);
    openedFiles[file] = record;
    return {file, 0};
}

FileTransfer fileRead(std::FILE* file, void* into, std::size_t count) {
    if (logCall(faults::Call::Read, file)) return {0, failingError};
    errno = 0;
    std::size_t moved = std::fread(into, 1, count, file);
    if (moved == count || !std::ferror(file)) return {moved, 0};
    int error = errorOr(EIO);
    std::clearerr(file);
    return {moved, error};
}

FileTransfer fileWrite(std::FILE* file, const void* from, std::size_t count) {
    std::size_t limit = count;
    bool failing = logCall(faults::Call::Write, file);
    if (failing) limit = count / 2;
    errno = 0;
    std::size_t moved = std::fwrite(from, 1, limit, file);
    if (failing) return {moved, failingError};
    if (moved == count) return {moved, 0};
    int error = errorOr(EIO);
    std::clearerr(file);
    return {moved, error};
}

int fileSeek(std::FILE* file, long offset, int origin) {
    if (logCall(faults::Call::Seek, file)) return failingError;
    errno = 0;
    if (std::fseek(file, offset, origin) == 0) return 0;
    int error = errorOr(EIO);
    std::clearerr(file);
    return error;
}

int fileClose(std::FILE* file) {
    bool failing = logCall(faults::Call::Close, file);
    openedFiles.erase(file);
    errno = 0;
    int result = std::fclose(file) == 0 ? 0 : errorOr(EIO);
    // A close that fails with EINTR has closed the file all the same.
    return failing ? failingError : result;
}

}  // namespace platform
