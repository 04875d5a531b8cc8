// The framing reader against streams a client may send: well-formed ones,
// headers in other spellings, broken headers, lengths past the limit and
// streams that end in the middle of a message.
#include "protocol/framing.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using protocol::ReadStatus;

// One read as the tests compare it: a Message keeps its body, while Malformed and EndOfStream keep
// the reader's error text in the same field, which the expectations give as empty for EndOfStream.
struct Read {
    ReadStatus status;
    std::string body;  // the body, or a word the error must contain
};

// Reads the stream to its end; the last entry is always EndOfStream.
std::vector<Read> readAll(const std::string& stream, std::size_t limit = protocol::MaxBodyLength) {
    std::istringstream in(stream);
    std::vector<Read> reads;
    // The guard caps a stream at 20 reads, so a reader that never reports EndOfStream ends the
    // loop instead of hanging; the case then fails on its count, since every expected list ends
    // with EndOfStream.
    for (int guard = 0; guard < 20; ++guard) {
        protocol::ReadResult r = protocol::readMessage(in, limit);
        reads.push_back({r.status, r.status == ReadStatus::Message ? r.body : r.error});
        if (r.status == ReadStatus::EndOfStream) break;
    }
    return reads;
}

struct Case {
    const char* what;
    std::string stream;
    std::vector<Read> expected;  // for Malformed, a part of the error
};

TEST(Framing, ReadsWhatTheStreamHolds) {
    // Short aliases keep each case's expected reads on one line.
    const auto M = ReadStatus::Message;
    const auto X = ReadStatus::Malformed;
    const auto E = ReadStatus::EndOfStream;
    const std::vector<Case> cases = {
        {"two messages back to back", "Content-Length: 2\r\n\r\n{}Content-Length: 5\r\n\r\n[1,2]",
         {{M, "{}"}, {M, "[1,2]"}, {E, ""}}},
        {"name in any case, blanks around the value, other headers ignored",
         "content-length:   3 \r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\nabc",
         {{M, "abc"}, {E, ""}}},
        {"bare line feeds", "Content-Length: 1\n\nx", {{M, "x"}, {E, ""}}},
        {"an empty body", "Content-Length: 0\r\n\r\nContent-Length: 1\r\n\r\ny", {{M, ""}, {M, "y"}, {E, ""}}},
        {"blank lines between messages", "\r\n\r\nContent-Length: 1\r\n\r\nz", {{M, "z"}, {E, ""}}},
        {"the body holds CR LF and a header's look", "Content-Length: 21\r\n\r\nContent-Length: 9\r\n\r\n",
         {{M, "Content-Length: 9\r\n\r\n"}, {E, ""}}},
        {"no Content-Length, then a good message", "Content-Type: x\r\n\r\nContent-Length: 1\r\n\r\nq",
         {{X, "no Content-Length"}, {M, "q"}, {E, ""}}},
        {"a length that is not a number", "Content-Length: 1e3\r\n\r\nContent-Length: 1\r\n\r\nq",
         {{X, "decimal"}, {M, "q"}, {E, ""}}},
        {"a negative length", "Content-Length: -4\r\n\r\n", {{X, "decimal"}, {E, ""}}},
        {"an empty length", "Content-Length:\r\n\r\n", {{X, "decimal"}, {E, ""}}},
        {"a line without a colon", "Content-Length 4\r\n\r\n", {{X, "colon"}, {E, ""}}},
        {"two different lengths", "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab",
         {{X, "two different"}, {E, ""}}},
        {"the same length twice", "Content-Length: 2\r\nContent-Length: 2\r\n\r\nab", {{M, "ab"}, {E, ""}}},
        {"end of stream inside the header", "Content-Len", {{E, ""}}},
        {"end of stream before the blank line", "Content-Length: 5\r\n", {{E, ""}}},
        {"end of stream inside the body", "Content-Length: 10\r\n\r\nshort", {{E, ""}}},
        {"a length of more digits than any size", "Content-Length: 99999999999999999999999999\r\n\r\nabc", {{E, ""}}},
        {"a header line over the limit", "X-Long: " + std::string(protocol::MaxHeaderLine + 10, 'a') +
                                             "\r\nContent-Length: 1\r\n\r\nkContent-Length: 1\r\n\r\nm",
         {{X, "longer than"}, {M, "m"}, {E, ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Read> got = readAll(c.stream);
        // ASSERT rather than EXPECT: the loop below indexes both vectors up to got.size(), so a
        // count mismatch must end the case before it reads past the expected list.
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].status, c.expected[i].status) << "read " << i;
            // For Malformed the expected text is only a word the error must contain, so it is
            // searched for rather than compared whole; "Content-Length: 1e3" must give an error
            // that mentions "decimal".
            if (c.expected[i].status == ReadStatus::Malformed) {
                EXPECT_NE(got[i].body.find(c.expected[i].body), std::string::npos) << got[i].body;
            } else {
                EXPECT_EQ(got[i].body, c.expected[i].body) << "read " << i;
            }
        }
    }
}

// A length over the limit is refused without storing the body, and the
// body's bytes are dropped so that the message after it is read.
TEST(Framing, BodyOverTheLimitIsSkippedWhole) {
    // The first body, {"big":true}, is 12 bytes, one over the limit of 11 passed below, so the
    // reader must refuse it and still consume exactly those 12 bytes to land on the second header.
    std::string stream = "Content-Length: 12\r\n\r\n{\"big\":true}Content-Length: 2\r\n\r\nok";
    std::vector<Read> got = readAll(stream, 11);
    // Three reads: the refusal, the "ok" message and EndOfStream.
    ASSERT_EQ(got.size(), 3U);
    EXPECT_EQ(got[0].status, ReadStatus::Malformed);
    EXPECT_NE(got[0].body.find("limit of 11"), std::string::npos);
    EXPECT_EQ(got[1].status, ReadStatus::Message);
    EXPECT_EQ(got[1].body, "ok");
    // At the limit itself the body is read.
    std::vector<Read> atLimit = readAll("Content-Length: 11\r\n\r\n01234567890", 11);
    EXPECT_EQ(atLimit[0].status, ReadStatus::Message);
}

TEST(Framing, FramesWhatTheReaderReads) {
    // The body holds a two-byte UTF-8 character, so the header must count bytes rather than
    // characters; body.size() gives that byte count.
    const std::string body = "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":\"\xC3\xA9\"}";
    EXPECT_EQ(protocol::frameMessage(body), "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    std::ostringstream out;
    EXPECT_TRUE(protocol::writeMessage(out, body));
    std::istringstream in(out.str());
    // A round trip: what writeMessage puts out, readMessage gives back unchanged.
    EXPECT_EQ(protocol::readMessage(in).body, body);
    std::ostringstream closed;
    // With badbit set every write to the stream fails, as on a closed output, and writeMessage
    // must report that by returning false.
    closed.setstate(std::ios::badbit);
    EXPECT_FALSE(protocol::writeMessage(closed, body));
}

}  // namespace
