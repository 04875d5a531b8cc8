// Messages framed as the language server and debug adapter protocols frame
// them: a header block of "Name: value" lines, each ended by CR LF, a blank
// line, then exactly Content-Length bytes of body. Nothing of the body's
// content is looked at here.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace protocol {

// A body longer than this is refused without being stored; its bytes are
// read and dropped, so that the next message is found.
inline constexpr std::size_t MaxBodyLength = std::size_t{64} << 20;
// A header line longer than this is refused; its characters are dropped.
inline constexpr std::size_t MaxHeaderLine = 1024;

enum class ReadStatus {
    Message,      // body holds one whole message
    Malformed,    // a header block without a usable Content-Length, or a body too long; error says why
    EndOfStream,  // the stream ended, cleanly between messages or in the middle of one
};

struct ReadResult {
    ReadStatus status = ReadStatus::EndOfStream;
    std::string body;
    std::string error;
};

// Reads the next message. After Malformed the reader stands after the
// offending header block and, when it gave one length, after that many
// bytes of body, so the caller may answer and read on.
ReadResult readMessage(std::istream& in, std::size_t maxBodyLength = MaxBodyLength);

// The header and the body, ready to be written as one piece.
std::string frameMessage(std::string_view body);

// Writes the framed message and flushes; false when the stream failed (the
// client has gone).
bool writeMessage(std::ostream& out, std::string_view body);

}  // namespace protocol
