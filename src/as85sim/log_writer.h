// The trace and the OUT and SOD lines on their way to the log: each line is
// put together by hand in a large buffer, and the buffer goes to the
// stream in blocks of 16 KiB. A program that writes a port millions of
// times then costs a few stores a line, not an ostream insert (a lock and
// a call into the C library) for each.
//
//   LineCursor line = writer.room(MostCharacters);
//   line.count10(tStates).text("  OUT ").hex2(port).put('\n');
//   writer.done(line);
//
// Whatever else writes to the same stream (the console, the debugger, the
// summary) must flush() first, so that lines keep their order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>

#include "as85sim/numbers.h"

namespace as85sim {

// Where a piece of a line is being written; each call moves it on. It
// writes only into the room it was given.
struct LineCursor {
    char* at;

    // A count right-aligned in ten columns, as the trace's first column
    // shows T-states; a wider count takes the room it needs (at most 20).
    LineCursor& count10(std::uint64_t value);
    // Upper-case hex digits, as the listing shows them.
    LineCursor& hex2(std::uint8_t value) {
        at[0] = HexDigits[value >> 4];
        at[1] = HexDigits[value & 0xF];
        at += 2;
        return *this;
    }
    LineCursor& hex4(std::uint16_t value) {
        hex2(static_cast<std::uint8_t>(value >> 8));
        return hex2(static_cast<std::uint8_t>(value & 0xFF));
    }
    template <std::size_t N>
    LineCursor& text(const char (&literal)[N]) {
        std::memcpy(at, literal, N - 1);
        at += N - 1;
        return *this;
    }
    // No more than the room left.
    LineCursor& append(std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
        return *this;
    }
    LineCursor& put(char c) {
        *at++ = c;
        return *this;
    }
};

class LogWriter {
public:
    static constexpr std::size_t Capacity = std::size_t{16} * 1024;

    explicit LogWriter(std::ostream& stream);
    ~LogWriter() { flush(); }
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    // Lines written so far go to the stream they were written for.
    void setStream(std::ostream& stream);
    void flush();

    // Room for a piece of at most most characters (no more than Capacity),
    // and the piece written into it.
    LineCursor room(std::size_t most) {
        if (Capacity - used_ < most) flush();
        return {buffer_.get() + used_};
    }
    void done(const LineCursor& piece) { used_ = static_cast<std::size_t>(piece.at - buffer_.get()); }
    // A piece of any length.
    void text(std::string_view text);

private:
    std::ostream* stream_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
};

namespace detail {

// "00" to "99": two digits of a count for each division.
constexpr std::array<char, 200> digitPairs() {
    std::array<char, 200> pairs{};
    for (std::size_t n = 0; n < 100; ++n) {
        pairs[2 * n] = static_cast<char>('0' + n / 10);
        pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
    }
    return pairs;
}
inline constexpr std::array<char, 200> DigitPairs = digitPairs();

}  // namespace detail

inline LineCursor& LineCursor::count10(std::uint64_t value) {
    constexpr std::size_t Columns = 10;
    std::size_t width = Columns;
    for (std::uint64_t wider = 10'000'000'000ULL; width < 20 && value >= wider; wider *= 10) ++width;
    // Blanks first, then the digits from the right, two at a time.
    std::memset(at, ' ', Columns);
    char* digit = at + width;
    while (value >= 100) {
        const std::size_t pair = 2 * static_cast<std::size_t>(value % 100);
        value /= 100;
        *--digit = detail::DigitPairs[pair + 1];
        *--digit = detail::DigitPairs[pair];
    }
    if (value >= 10) {
        *--digit = detail::DigitPairs[2 * value + 1];
        *--digit = detail::DigitPairs[2 * value];
    } else {
        *--digit = static_cast<char>('0' + value);
    }
    at += width;
    return *this;
}

}  // namespace as85sim
