// The test variant of the file calls (file_calls.h): it does what the plain
// calls do, counts every call on a file that the program opened itself (the
// console and the standard streams are not counted: failures are reported
// there), keeps a log of them, and fails the one call a test chose.
//
// A sweep runs a job once with no fault to count its calls, then once for
// each k with the k-th call failing. A failed open opens nothing; a failed
// read moves nothing; a failed write moves half of its bytes first, as a disk
// that fills up does; a failed close still closes. EINTR is transient: the
// call fails once, and the same call made again succeeds.
//
// Tests get this variant by setting the property AS85_FILE_FAULTS on their
// executable (see the top-level CMakeLists.txt); programs never have it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform::faults {

enum class Call { Open, Read, Write, Seek, Close };

struct CallRecord {
    Call call;
    std::string name;     // the file's name as it was opened
    bool writing = false; // opened for writing
    bool failed = false;  // this is the call that was made to fail
};

// Starts a new log; the call numbered failing (from 1) fails with error,
// and 0 fails none.
void plan(std::size_t failing, int error);

// The calls since plan(), in order.
const std::vector<CallRecord>& log();

// Files opened through the calls and not closed since: a run that leaves one
// open leaks it.
std::size_t openFiles();

const char* callName(Call call);

}  // namespace platform::faults
