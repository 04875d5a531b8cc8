// The log's line writer: counts and hex digits laid out by hand, and the
// lines reaching their stream whole and in order however the buffer's
// blocks fall.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "as85sim/log_writer.h"

using as85sim::LineCursor;
using as85sim::LogWriter;

namespace {

std::string written(void (*write)(LineCursor&)) {
    std::ostringstream stream;
    {
        LogWriter writer(stream);
        LineCursor line = writer.room(64);
        write(line);
        writer.done(line);
    }
    return stream.str();
}

TEST(LogWriter, CountsAreRightAlignedInTenColumnsAndWiderOnesTakeTheirRoom) {
    struct Case {
        std::uint64_t count;
        const char* text;
    };
    const Case cases[] = {
        {0, "         0"},          {7, "         7"},
        {10, "        10"},         {99, "        99"},
        {100, "       100"},        {1234567, "   1234567"},
        {1530881034, "1530881034"}, {9999999999, "9999999999"},
        {10000000000, "10000000000"}, {UINT64_MAX, "18446744073709551615"},
    };
    for (const Case& c : cases) {
        std::ostringstream stream;
        {
            LogWriter writer(stream);
            LineCursor line = writer.room(20);
            line.count10(c.count);
            writer.done(line);
        }
        EXPECT_EQ(stream.str(), c.text) << c.count;
    }
}

TEST(LogWriter, HexDigitsAreUpperCaseAndFixedWidth) {
    EXPECT_EQ(written([](LineCursor& line) { line.hex2(0x0A).put(' ').hex2(0xF0).put(' ').hex4(0xBEEF).hex4(0x0042); }),
              "0A F0 BEEF0042");
}

TEST(LogWriter, LinesReachTheStreamWholeAndInOrderAcrossBlocks) {
    // Over two buffers' worth of numbered lines, with one piece longer than
    // the buffer among them, against the same text put together plainly.
    std::ostringstream stream;
    std::string expected;
    {
        LogWriter writer(stream);
        for (std::uint64_t n = 0; n < 2 * LogWriter::Capacity / 16; ++n) {
            LineCursor line = writer.room(32);
            line.count10(n).text("  OUT ").hex2(static_cast<std::uint8_t>(n)).put('\n');
            writer.done(line);
            std::string number = std::to_string(n);
            expected += std::string(10 - number.size(), ' ') + number + "  OUT ";
            const char* digits = "0123456789ABCDEF";
            expected += {digits[(n >> 4) & 0xF], digits[n & 0xF], '\n'};
            if (n == LogWriter::Capacity / 32) {
                const std::string longPiece(LogWriter::Capacity + 3, 'x');
                writer.text(longPiece);
                expected += longPiece;
            }
        }
        writer.flush();
        EXPECT_EQ(stream.str(), expected);
        writer.text("after the flush\n");
        expected += "after the flush\n";
    }
    EXPECT_EQ(stream.str(), expected);
}

}  // namespace
