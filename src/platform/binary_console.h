// Standard output and standard error carry the same bytes on every host. On
// Windows the C runtime would otherwise turn each line feed into CR LF: a
// program's messages would differ from the Linux build's, and a line that
// ends in its own CR LF would reach the console as CR CR LF.
#pragma once

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

namespace platform {

// Call first thing in main, before anything is written.
inline void useBinaryStandardStreams() {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

// For a program that reads messages of counted bytes on standard input: on
// Windows the C runtime would otherwise drop each CR and end at a Ctrl-Z.
inline void useBinaryStandardInput() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
}

}  // namespace platform
