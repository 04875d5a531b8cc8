// The page reads a typed number through the binding, by the rule of every
// command line: a digit first, hexadecimal unless . Q or # says otherwise.
#include <gtest/gtest.h>

#include "playground/exports.h"

namespace {

TEST(PageNumbers, ReadByTheCommandLinesRule) {
    const struct {
        const char* text;
        int max;
        int value;  // -1: refused
    } cases[] = {
        {"0FFH", 0xFF, 255}, {"10.", 0xFF, 10},  {"17Q", 0xFF, 15},      {"101#", 0xFF, 5},
        {"FF", 0xFF, -1},    {"0x12", 0xFF, -1}, {"100", 0xFF, -1},      {"0FFFFH", 0xFFFF, 0xFFFF},
        {"", 0xFF, -1},      {"5", -1, -1},      {"10000H", 0xFFFF, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(pg_read_number(c.text, c.max), c.value) << c.text;
}

}  // namespace
