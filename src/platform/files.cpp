// Whole files through the file calls: the refusal of what is not a regular
// file, the read and write loops, and the removal of a file left unfinished.
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/file_calls.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

// Content grows by one block per pass, and a pass that reads less than a full block ends the loop.
// A file of 70000 bytes takes two passes (65536, then 4464). A file of exactly 65536 bytes takes a
// second pass that reads nothing.
constexpr std::size_t ReadBlockSize = std::size_t{1} << 16;

// A refusal when name exists and is not a regular file; a name that does not
// exist is left to the open, which reports it in its own words.
FileError refuseIrregular(const std::string& name) {
    std::error_code ignored;
    // A failed status counts as not existing, so the open reports the problem in its own words.
    fs::file_status status = fs::status(name, ignored);
    if (!fs::exists(status) || fs::is_regular_file(status)) return {};
    // EISDIR only chooses describe's wording for a folder. Any other irregular file carries 0.
    return {FileStep::NotAFile, name, fs::is_directory(status) ? EISDIR : 0};
}

void removeUnfinished(const std::string& name) {
    std::error_code ignored;
    // A failed removal is ignored, so the error already being reported is the one the caller sees.
    fs::remove(name, ignored);
}

}  // namespace

std::string FileError::describe() const {
    const char* verb = "";
    switch (step) {
        case FileStep::None: return {};
        case FileStep::NotAFile:
            return number == EISDIR ? name + " is a folder, not a file" : name + " is not a regular file";
        case FileStep::Open: verb = "open"; break;
        case FileStep::Read: verb = "read"; break;
        case FileStep::Create: verb = "create"; break;
        case FileStep::Write: verb = "write"; break;
        case FileStep::Close: verb = "close"; break;
    }
    return std::string("cannot ") + verb + " " + name + ": " + std::strerror(number);
}

FileError readWholeFile(const std::string& name, std::string& content) {
    // Content is cleared on entry and on every failure, so a caller never sees part of a file.
    content.clear();
    if (FileError refused = refuseIrregular(name)) return refused;
    FileOpened opened = openRetrying(name.c_str(), "rb");
    if (opened.file == nullptr) return {FileStep::Open, name, opened.error};
    std::size_t size = 0;
    for (;;) {
        content.resize(size + ReadBlockSize);
        FileTransfer read = readRetrying(opened.file, reinterpret_cast<unsigned char*>(content.data() + size),
                                         ReadBlockSize);
        size += read.count;
        if (read.error != 0) {
            // The close's own result is dropped, and the read error is the one reported.
            fileClose(opened.file);
            content.clear();
            return {FileStep::Read, name, read.error};
        }
        if (read.count < ReadBlockSize) break;
    }
    content.resize(size);
    // A close that fails after a complete read still fails the whole read.
    if (int error = fileClose(opened.file); error != 0) {
        content.clear();
        return {FileStep::Close, name, error};
    }
    return {};
}

std::string readWholeOrFail(const std::string& name) {
    std::string content;
    if (FileError error = readWholeFile(name, content)) throw FileException(error.describe());
    return content;
}

FileError writeWholeFile(const std::string& name, std::string_view content) {
    FileWriter writer;
    if (FileError error = writer.create(name)) return error;
    // write's result is not needed here. A failure is kept in the writer, and close returns it and
    // removes the file.
    writer.write(content);
    return writer.close();
}

FileWriter::~FileWriter() {
    // A writer dropped without close deletes its file. After close, file_ is null and this does
    // nothing.
    abandon();
}

FileError FileWriter::create(const std::string& name) {
    // A file still open from an earlier create is closed and deleted first. Assigning the refusal
    // also clears an error left from before.
    abandon();
    error_ = refuseIrregular(name);
    if (error_) return error_;
    FileOpened opened = openRetrying(name.c_str(), "wb");
    if (opened.file == nullptr) {
        error_ = {FileStep::Create, name, opened.error};
        return error_;
    }
    file_ = opened.file;
    name_ = name;
    buffer_.reserve(BufferSize);
    return {};
}

FileError FileWriter::write(std::string_view text) {
    // Once an error is kept, every write returns it and writes nothing.
    if (error_ || file_ == nullptr) return error_;
    if (buffer_.size() + text.size() > BufferSize) {
        if (FileError error = flush()) return error;
    }
    // After a flush the buffer is empty. So a text of BufferSize or more goes straight to the
    // file, still after the bytes written before it.
    if (text.size() >= BufferSize) {
        FileTransfer written = writeRetrying(file_, text.data(), text.size());
        if (written.error != 0) error_ = {FileStep::Write, name_, written.error};
        return error_;
    }
    buffer_.append(text);
    return {};
}

FileError FileWriter::writeLine(std::string_view line) {
    if (FileError error = write(line)) return error;
    return write("\n");
}

FileError FileWriter::close() {
    if (file_ == nullptr) return error_;
    // Buffered bytes are written only when nothing has failed. The first error kept is the one
    // returned.
    if (!error_) flush();
    std::FILE* file = file_;
    // Cleared before the close, because the handle is gone whatever fileClose returns.
    file_ = nullptr;
    int closeError = fileClose(file);
    if (!error_ && closeError != 0) error_ = {FileStep::Close, name_, closeError};
    // A file with any error is deleted rather than left half written.
    if (error_) removeUnfinished(name_);
    return error_;
}

FileError FileWriter::flush() {
    FileTransfer written = writeRetrying(file_, buffer_.data(), buffer_.size());
    buffer_.clear();
    if (written.error != 0) error_ = {FileStep::Write, name_, written.error};
    return error_;
}

void FileWriter::abandon() {
    if (file_ == nullptr) return;
    fileClose(file_);
    file_ = nullptr;
    buffer_.clear();
    removeUnfinished(name_);
}

// Unbuffered: the writer has the buffer, so each piece goes straight to it.
FileWriterStream::Buffer::Buffer(FileWriter& writer) : writer_(writer) {}

FileWriterStream::Buffer::int_type FileWriterStream::Buffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    char one = traits_type::to_char_type(c);
    // A failed write returns eof, which makes the stream set badbit.
    return writer_.write(std::string_view(&one, 1)) ? traits_type::eof() : c;
}

std::streamsize FileWriterStream::Buffer::xsputn(const char* text, std::streamsize count) {
    // All or nothing: a failed write counts the whole piece as unwritten.
    return writer_.write(std::string_view(text, static_cast<std::size_t>(count))) ? 0 : count;
}

int FileWriterStream::Buffer::sync() {
    // Nothing is held in the stream buffer, so flushing the stream never reaches the file. The
    // bytes stay in the writer until it flushes or closes.
    return 0;
}

// The base is built before buffer_, so it starts with no buffer and gets buffer_ once buffer_
// exists.
FileWriterStream::FileWriterStream(FileWriter& writer) : std::ostream(nullptr), buffer_(writer) {
    rdbuf(&buffer_);
}

FileWriterStream::~FileWriterStream() = default;

}  // namespace platform
