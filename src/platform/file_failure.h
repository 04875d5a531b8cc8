// Failures of the file system end the program. The report goes to the
// console in the one form users know ("Open : NAME. Dos Error Code 2"), then
// the failure unwinds to the program entry, which ends with its exit status.
#pragma once

namespace platform {

inline constexpr int ExitCloseFailed = 160;
inline constexpr int ExitOpenFailed = 162;
inline constexpr int ExitCreateFailed = 165;
inline constexpr int ExitWriteFailed = 166;

// Thrown after the report has been written; carries the exit status.
struct FileFailure {
    int exitStatus;
};

// operation is the report's label, such as "Open : "; errorNumber is the
// system's error number.
[[noreturn]] void failFile(const char* operation, const char* name, int errorNumber, int exitStatus);

}  // namespace platform
