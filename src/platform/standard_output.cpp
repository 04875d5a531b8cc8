/*
 * Flushes std::cout and the C stdout beneath it and checks both for errors. errno is cleared
 * first, so a reason is printed only when the failure set one.
 */
#include "platform/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace platform {

int finishStandardOutput(const char* program, int status) {
    errno = 0;
    std::cout.flush();
    const bool streamWritten = static_cast<bool>(std::cout);
    const bool fileWritten = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    if (streamWritten && fileWritten) return status;
    const int reason = errno;
    std::cerr << program << ": standard output could not be written"
              << (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string()) << '\n';
    return ExitOutputLost;
}

}  // namespace platform
