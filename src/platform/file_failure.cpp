/*
 * Prints a file failure as one line on the console, then throws its exit status as a FileFailure.
 */
#include "platform/file_failure.h"

#include "platform/output_file.h"

namespace platform {

void failFile(const char* operation, const char* name, int errorNumber, int exitStatus) {
    OutputFile& out = console();
    writeText(out, operation);
    writeText(out, name);
    writeText(out, ". Dos Error Code ");
    // A negative error number prints as 0.
    writeNumber(out, static_cast<std::uint64_t>(errorNumber < 0 ? 0 : errorNumber), 1);
    writeLineEnd(out);
    flushConsole();
    throw FileFailure{exitStatus};
}

}  // namespace platform
