// Whole files, for the programs of the tool set other than the assembler
// (which streams its own source and outputs): read a file into memory, write
// one in one go, or stream text to one. Every open, read, write and close
// goes through file_calls.h, so the fault tests reach these too.
//
//   std::string text;
//   if (platform::FileError error = platform::readWholeFile(name, text)) {
//       std::cerr << "prog: " << error.describe() << '\n';
//   }
//
//   platform::FileWriter log;
//   platform::FileError error = log.create(name);
//   if (!error) {
//       log.writeLine("...");  // as many as needed; a failure sticks
//       error = log.close();   // and comes back here at the latest
//   }
//
// Code that writes to a std::ostream (a trace, a log) gets one over a
// writer with FileWriterStream; the writer's close() still says how it went.
//
// Errors are values: nothing here prints or throws (but for running out of
// memory). A name that exists and is not a regular file (a folder, a device,
// a pipe) is refused before anything is opened, for reading and writing
// alike, so that no program waits on a pipe or takes a folder for an empty
// file. A file whose writing failed is removed: its head alone would pass
// for the whole with a loader or a reader.
#pragma once

#include <cstddef>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>

namespace platform {

enum class FileStep { None, NotAFile, Open, Read, Create, Write, Close };

struct FileError {
    FileStep step = FileStep::None;
    std::string name;
    int number = 0;  // the system's error number; for NotAFile, EISDIR for a folder and 0 for the rest

    explicit operator bool() const { return step != FileStep::None; }

    // A message without the program's name: "cannot read NAME: Input/output
    // error", "NAME is a folder, not a file".
    std::string describe() const;
};

// content is replaced by the file's bytes, or left empty after an error.
FileError readWholeFile(const std::string& name, std::string& content);

// Creates or empties the file and writes content to it.
FileError writeWholeFile(const std::string& name, std::string_view content);

// For the programs that end on a failed file operation: what() is the whole
// message, without the program's name.
class FileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file's bytes, or FileException with the failure described.
std::string readWholeOrFail(const std::string& name);

// Text streamed to a file through a buffer of its own. The first failure
// sticks: later writes do nothing and return it, and close() returns it
// after removing the file. A writer that is destroyed without close() is
// abandoned: its file is closed and removed.
class FileWriter {
public:
    FileWriter() = default;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    ~FileWriter();

    FileError create(const std::string& name);
    FileError write(std::string_view text);
    FileError writeLine(std::string_view line);  // the line and a line feed
    FileError close();

private:
    static constexpr std::size_t BufferSize = std::size_t{1} << 16;

    FileError flush();
    void abandon();

    std::FILE* file_ = nullptr;
    std::string name_;
    std::string buffer_;
    FileError error_;
};

// A std::ostream whose characters go straight to a FileWriter (which has the
// buffer). A failure sets the stream's badbit and sticks in the writer.
class FileWriterStream : public std::ostream {
public:
    explicit FileWriterStream(FileWriter& writer);
    FileWriterStream(const FileWriterStream&) = delete;
    FileWriterStream& operator=(const FileWriterStream&) = delete;
    ~FileWriterStream() override;

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(FileWriter& writer);

    protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* text, std::streamsize count) override;
        int sync() override;

    private:
        FileWriter& writer_;
    };
    Buffer buffer_;
};

}  // namespace platform
