#include "platform/output_file.h"

#include <cerrno>
#include <cstring>

#include "platform/file_failure.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace platform {

namespace {

OutputFile consoleFile;  // standard output; bound on first use

}  // namespace

void createOutputFile(OutputFile& file, const char* name) {
    file.name = name;
    file.used = 0;
    file.isConsole = false;
    file.rawBytes = false;
    errno = 0;
    file.handle = std::fopen(name, "wb");
    if (file.handle == nullptr) failFile("Create : ", name, errno, ExitCreateFailed);
    // The file has its own buffer; stdio's would only copy every byte twice.
    std::setvbuf(file.handle, nullptr, _IONBF, 0);
}

void flushOutputFile(OutputFile& file) {
    if (file.used == 0 || file.handle == nullptr) {
        file.used = 0;
        return;
    }
    errno = 0;
    std::size_t written = std::fwrite(file.buffer, 1, file.used, file.handle);
    bool failed = written != file.used;
    file.used = 0;
    if (file.isConsole) {
        std::fflush(file.handle);
        return;
    }
    if (!failed) return;
    if (file.rawBytes) failFile("WrBin : ", "", errno, ExitWriteFailed);
    failFile("Write : ", file.name, errno, ExitWriteFailed);
}

void closeOutputFile(OutputFile& file) {
    if (file.handle == nullptr) return;
    flushOutputFile(file);
    std::FILE* handle = file.handle;
    file.handle = nullptr;
    errno = 0;
    if (std::fclose(handle) != 0) failFile("Close : ", "", errno, ExitCloseFailed);
}

void abandonOutputFile(OutputFile& file) {
    if (file.handle != nullptr && !file.isConsole) std::fclose(file.handle);
    file.handle = nullptr;
    file.used = 0;
}

void writeBytes(OutputFile& file, const char* bytes, std::size_t count) {
    while (count > 0) {
        std::size_t room = OutputBufferSize - file.used;
        if (room == 0) {
            flushOutputFile(file);
            room = OutputBufferSize;
        }
        std::size_t n = count < room ? count : room;
        std::memcpy(file.buffer + file.used, bytes, n);
        file.used += n;
        bytes += n;
        count -= n;
    }
}

void writeText(OutputFile& file, const char* text) {
    writeBytes(file, text, std::strlen(text));
}

void writeLineEnd(OutputFile& file) {
    char* p = outputSpace(file, 2);
    p[0] = '\r';
    p[1] = '\n';
    file.used += 2;
}

void writeNumber(OutputFile& file, std::uint64_t number, unsigned width) {
    char digits[20];
    unsigned count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    for (unsigned pad = count; pad < width; ++pad) writeChar(file, ' ');
    while (count > 0) writeChar(file, digits[--count]);
}

OutputFile& console() {
    if (consoleFile.handle == nullptr) {
#ifdef _WIN32
        // Lines end with CR LF written here; a text-mode stdout would add a
        // second CR before every LF.
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        consoleFile.handle = stdout;
        consoleFile.name = "";
        consoleFile.isConsole = true;
    }
    return consoleFile;
}

void flushConsole() {
    flushOutputFile(console());
}

void setConsoleStream(std::FILE* stream) {
    flushConsole();
    consoleFile.handle = stream != nullptr ? stream : stdout;
}

}  // namespace platform
