// The seam under every file operation of the tool set: each open, read,
// write, seek and close that a program makes on a file it opened itself is
// one of these calls. Programs link the plain calls of file_calls.cpp, which
// are the C library's and nothing more. The fault tests link the variant of
// file_faults.h instead, which counts the calls and can make any one of them
// fail, so that every failure path of every program can be run.
//
// A failure comes back as the system's error number, never through errno,
// so that nothing between the call and its check can change it. Retrying an
// interrupted call (EINTR) is the caller's choice, made in the layer above:
// the plain calls never retry, so the variant that fails a call once shows
// whether the caller retries it.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>

namespace platform {

struct FileOpened {
    std::FILE* file = nullptr;  // null when the open failed
    int error = 0;
};

// count bytes moved, and the error that stopped the transfer short (0 when
// nothing failed; a read that moved fewer bytes without an error reached the
// end of the file).
struct FileTransfer {
    std::size_t count = 0;
    int error = 0;
};

// mode as for std::fopen ("rb", "wb").
FileOpened fileOpen(const char* name, const char* mode);
FileTransfer fileRead(std::FILE* file, void* into, std::size_t count);
FileTransfer fileWrite(std::FILE* file, const void* from, std::size_t count);
// origin as for std::fseek; returns 0 or the error.
int fileSeek(std::FILE* file, long offset, int origin);
// The handle is gone whatever the result; returns 0 or the error. A failed
// close may have lost written bytes, and is never retried: the handle may
// already be reused.
int fileClose(std::FILE* file);

// The same calls made again for as long as a signal interrupts them, which is
// the right answer for an open, a read and a write (never for a close).
inline FileOpened openRetrying(const char* name, const char* mode) {
    FileOpened opened = fileOpen(name, mode);
    while (opened.error == EINTR) opened = fileOpen(name, mode);
    return opened;
}

// Reads until count bytes, the end of the file or an error other than EINTR.
inline FileTransfer readRetrying(std::FILE* file, unsigned char* into, std::size_t count) {
    FileTransfer total;
    while (total.count < count) {
        std::size_t wanted = count - total.count;
        FileTransfer part = fileRead(file, into + total.count, wanted);
        total.count += part.count;
        if (part.error == EINTR) continue;
        total.error = part.error;
        if (part.error != 0 || part.count < wanted) break;  // short without an error: the end
    }
    return total;
}

// Writes all count bytes, or stops at an error other than EINTR.
inline FileTransfer writeRetrying(std::FILE* file, const char* from, std::size_t count) {
    FileTransfer total;
    while (total.count < count) {
        FileTransfer part = fileWrite(file, from + total.count, count - total.count);
        total.count += part.count;
        if (part.error == EINTR) continue;
        total.error = part.error;
        if (part.error != 0) break;
        if (part.count == 0) {
            total.error = EIO;  // nothing moved and nothing said why
            break;
        }
    }
    return total;
}

}  // namespace platform
