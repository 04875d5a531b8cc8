/*
 * Buffers output for files and the console in each OutputFile's own buffer. The write functions
 * fill it and flush it through writeRetrying when room runs out. createOutputFile, closeOutputFile
 * and abandonOutputFile bracket a file's life, and the unfinished flag decides whether abandoning
 * removes the file. Failures on files are reported through failFile; the console's are not
 * checked.
 */
#include "platform/output_file.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file_calls.h"
#include "platform/file_failure.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace platform {

namespace {

// Shared by console(), flushConsole and setConsoleStream; its handle stays null until console()
// first binds it.
OutputFile consoleFile;  // standard output; bound on first use

}  // namespace

void createOutputFile(OutputFile& file, const char* name) {
    file.name = name;
    file.used = 0;
    file.isConsole = false;
    file.rawBytes = false;
    file.unfinished = false;
    FileOpened opened = openRetrying(name, "wb");
    file.handle = opened.file;
    if (file.handle == nullptr) failFile("Create : ", name, opened.error, ExitCreateFailed);
    file.unfinished = true;
}

void flushOutputFile(OutputFile& file) {
    // used is reset even without a handle, so bytes with nowhere to go are dropped rather than
    // kept.
    if (file.used == 0 || file.handle == nullptr) {
        file.used = 0;
        return;
    }
    FileTransfer written = writeRetrying(file.handle, file.buffer, file.used);
    // Reset before any report, so the buffer is empty whether or not the write worked.
    file.used = 0;
    // The console's write result is ignored; its stream is flushed on each flush of the buffer.
    if (file.isConsole) {
        std::fflush(file.handle);
        return;
    }
    if (written.error == 0) return;
    // A binary file's failure is reported under "WrBin : " without its name.
    if (file.rawBytes) failFile("WrBin : ", "", written.error, ExitWriteFailed);
    failFile("Write : ", file.name, written.error, ExitWriteFailed);
}

void closeOutputFile(OutputFile& file) {
    if (file.handle == nullptr) return;
    flushOutputFile(file);
    // The handle is cleared before the close, so an abandon after a failed close does not close it
    // again.
    std::FILE* handle = file.handle;
    file.handle = nullptr;
    if (int error = fileClose(handle); error != 0) failFile("Close : ", "", error, ExitCloseFailed);
    // Reached only after a good close, so a later abandon keeps the file.
    file.unfinished = false;
}

void abandonOutputFile(OutputFile& file) {
    // Standard output is never closed here.
    if (file.handle != nullptr && !file.isConsole) fileClose(file.handle);
    file.handle = nullptr;
    file.used = 0;
    if (file.unfinished) {
        // What was written is the head of the file only; a loader or a
        // reader of the listing could take it for the whole. A link or a
        // device in the file's place is left alone.
        std::error_code error;
        // symlink_status does not follow a link, and errors go into error rather than throwing.
        if (std::filesystem::is_regular_file(std::filesystem::symlink_status(file.name, error))) {
            std::filesystem::remove(file.name, error);
        }
    }
    file.unfinished = false;
}

void writeBytes(OutputFile& file, const char* bytes, std::size_t count) {
    while (count > 0) {
        std::size_t room = OutputBufferSize - file.used;
        // A full buffer is flushed and copying goes on: with 65530 of 65536 bytes used, 10 bytes
        // go in as 6, a flush, then 4.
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
    // Twenty places hold the largest uint64_t. Digits are made lowest first and written back in
    // reverse after left padding; a longer number is never cut: 42 in width 5 gives three spaces
    // then 42.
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
    // flushConsole binds the console first if needed, so its buffer goes to the old stream and
    // isConsole is set before the handle is replaced.
    consoleFile.handle = stream != nullptr ? stream : stdout;
}

}  // namespace platform
