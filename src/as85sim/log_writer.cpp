/*
 * Gathers log pieces in one heap block of Capacity bytes, which reaches the stream only when a
 * piece would not fit, on flush, on a change of stream, or at destruction.
 */
#include "as85sim/log_writer.h"

namespace as85sim {

LogWriter::LogWriter(std::ostream& stream) : stream_(&stream), buffer_(std::make_unique<char[]>(Capacity)) {}

void LogWriter::setStream(std::ostream& stream) {
    flush();
    stream_ = &stream;
}

void LogWriter::flush() {
    if (used_ == 0) return;
    stream_->write(buffer_.get(), static_cast<std::streamsize>(used_));
    used_ = 0;
}

void LogWriter::text(std::string_view text) {
    // A piece longer than the whole buffer could never fit, so the buffered lines go first and the
    // piece goes straight to the stream.
    if (text.size() > Capacity) {
        flush();
        stream_->write(text.data(), static_cast<std::streamsize>(text.size()));
        return;
    }
    LineCursor piece = room(text.size());
    std::memcpy(piece.at, text.data(), text.size());
    piece.at += text.size();
    done(piece);
}

}  // namespace as85sim
