// The plain file calls that the programs are built with: each is its C
// library namesake, with the error number taken right after it.
#include "platform/file_calls.h"

#include <cerrno>

namespace platform {

namespace {

// Some C libraries fail without setting errno; an unknown failure is still one.
int errorOr(int fallback) {
    return errno != 0 ? errno : fallback;
}

}  // namespace

FileOpened fileOpen(const char* name, const char* mode) {
    errno = 0;
    std::FILE* file = std::fopen(name, mode);
    if (file == nullptr) return {nullptr, errorOr(EIO)};
    // The callers buffer for themselves; stdio's buffer would copy every byte twice.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return {file, 0};
}

FileTransfer fileRead(std::FILE* file, void* into, std::size_t count) {
    errno = 0;
    std::size_t moved = std::fread(into, 1, count, file);
    if (moved == count || !std::ferror(file)) return {moved, 0};
    int error = errorOr(EIO);
    std::clearerr(file);  // so that a retry starts clean
    return {moved, error};
}

FileTransfer fileWrite(std::FILE* file, const void* from, std::size_t count) {
    errno = 0;
    std::size_t moved = std::fwrite(from, 1, count, file);
    if (moved == count) return {moved, 0};
    int error = errorOr(EIO);
    std::clearerr(file);
    return {moved, error};
}

int fileSeek(std::FILE* file, long offset, int origin) {
    errno = 0;
    if (std::fseek(file, offset, origin) == 0) return 0;
    int error = errorOr(EIO);
    std::clearerr(file);
    return error;
}

int fileClose(std::FILE* file) {
    errno = 0;
    return std::fclose(file) == 0 ? 0 : errorOr(EIO);
}

}  // namespace platform
