/*
 * Reads and writes messages framed by a Content-Length header. readMessage pulls header lines one
 * at a time through readHeaderLine, ignores every header but Content-Length (matched without
 * regard to case), and keeps only the first problem it meets. It then reads on to the blank line
 * that ends the block. When the block is refused but gave a single length, or the length is over
 * the limit, it drops that many body bytes through skipBytes; otherwise it reads the body in
 * pieces of at most Chunk bytes. frameMessage builds the header in front of a body, and
 * writeMessage writes that and flushes.
 */
#include "protocol/framing.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>

namespace protocol {

namespace {

// The size of the stack buffer used to read or drop a body, so that a large Content-Length is
// handled in several reads rather than one.
constexpr std::size_t Chunk = 65536;

enum class LineStatus { Line, TooLong, End };

// One header line without its CR LF (a lone LF is taken too); a line over
// the limit is read to its end and dropped.
LineStatus readHeaderLine(std::istream& in, std::string& line, bool& anyRead) {
    line.clear();
    bool tooLong = false;
    for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
        anyRead = true;
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return tooLong ? LineStatus::TooLong : LineStatus::Line;
        }
        // The extra character leaves room for the CR that is removed at the LF. A line of exactly
        // MaxHeaderLine characters followed by CR LF is therefore read whole and not reported as
        // too long.
        if (line.size() < MaxHeaderLine + 1) line.push_back(static_cast<char>(c));
        else tooLong = true;
    }
    return LineStatus::End;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Decimal digits only; a value too large for size_t saturates at its
// largest, which no stream reaches.
bool parseLength(std::string_view text, std::size_t& length) {
    constexpr std::size_t Largest = std::numeric_limits<std::size_t>::max();
    if (text.empty()) return false;
    length = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        auto digit = static_cast<std::size_t>(c - '0');
        // Saturates instead of wrapping: length * 10 + digit stays at most Largest exactly when
        // length is at most (Largest - digit) / 10. Once saturated, every later digit keeps the
        // value at Largest.
        length = length > (Largest - digit) / 10 ? Largest : length * 10 + digit;
    }
    return true;
}

// Reads and drops count bytes; false when the stream ends first.
bool skipBytes(std::istream& in, std::size_t count) {
    std::array<char, Chunk> sink{};
    while (count > 0) {
        std::size_t want = std::min(count, sink.size());
        in.read(sink.data(), static_cast<std::streamsize>(want));
        auto got = static_cast<std::size_t>(in.gcount());
        // A short read only lowers count and the loop goes on; a read of nothing means the stream
        // has ended or failed.
        if (got == 0) return false;
        count -= got;
    }
    return true;
}

ReadResult malformed(std::string why) {
    return {ReadStatus::Malformed, {}, std::move(why)};
}

}  // namespace

ReadResult readMessage(std::istream& in, std::size_t maxBodyLength) {
    std::string line;
    std::string problem;
    bool haveLength = false;
    bool headerSeen = false;
    bool conflicting = false;
    std::size_t length = 0;
    for (;;) {
        bool anyRead = false;
        LineStatus status = readHeaderLine(in, line, anyRead);
        // A stream that ends inside a header block gives the default result, EndOfStream, and
        // whatever headers were read are dropped.
        if (status == LineStatus::End) return {};
        if (status == LineStatus::TooLong) {
            headerSeen = true;
            // Only the first problem is kept, and reading goes on to the blank line, so the reader
            // stands after the whole header block.
            if (problem.empty()) problem = "header line longer than " + std::to_string(MaxHeaderLine) + " characters";
            continue;
        }
        if (line.empty()) {
            // headerSeen stays false until a non-blank line, so CR LF pairs left before a message
            // do not count as an empty header block.
            if (!headerSeen) continue;  // blank lines between messages are no header block
            break;
        }
        headerSeen = true;
        std::size_t colon = line.find(':');
        if (colon == std::string::npos) {
            if (problem.empty()) problem = "header line without a colon";
            continue;
        }
        // Headers other than Content-Length, such as Content-Type, are skipped without being
        // checked.
        if (!equalsIgnoringCase(trim(std::string_view(line).substr(0, colon)), "Content-Length")) continue;
        std::size_t value = 0;
        if (!parseLength(trim(std::string_view(line).substr(colon + 1)), value)) {
            if (problem.empty()) problem = "Content-Length is not a decimal number";
        } else if (haveLength && value != length) {
            if (problem.empty()) problem = "two different Content-Length headers";
            conflicting = true;
        } else {
            haveLength = true;
            length = value;
        }
    }
    // A body whose length is known is dropped with its header, so that the
    // next message is found; with no length or two, nothing can be.
    if (haveLength && !conflicting && (!problem.empty() || length > maxBodyLength)) {
        if (!skipBytes(in, length)) return {};
    }
    if (!problem.empty()) return malformed(problem);
    if (!haveLength) return malformed("no Content-Length header");
    if (length > maxBodyLength) {
        return malformed("Content-Length over the limit of " + std::to_string(maxBodyLength) + " bytes");
    }

    ReadResult result{ReadStatus::Message, {}, {}};
    std::array<char, Chunk> buffer{};
    while (result.body.size() < length) {
        std::size_t want = std::min(length - result.body.size(), buffer.size());
        in.read(buffer.data(), static_cast<std::streamsize>(want));
        auto got = static_cast<std::size_t>(in.gcount());
        // When the stream ends partway through the body, the partial body is dropped and
        // EndOfStream is returned.
        if (got == 0) return {};
        result.body.append(buffer.data(), got);
    }
    return result;
}

std::string frameMessage(std::string_view body) {
    // For example, the body "{}" gives "Content-Length: 2\r\n\r\n{}"; the length counts bytes, not
    // characters.
    std::string framed = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    framed.append(body);
    return framed;
}

bool writeMessage(std::ostream& out, std::string_view body) {
    out << frameMessage(body);
    out.flush();
    // The stream's state after the flush, so that a failure during either the write or the flush
    // gives false.
    return static_cast<bool>(out);
}

}  // namespace protocol
