// The panel: each character the kit's display shows, from the segments it
// lights (a display byte's bits from bit 0 are e, f, g, dp, a, b, c, d), and
// the times of scripted keys at the kit's 3.072 MHz.
#include <gtest/gtest.h>

#include <string>

#include "boards/panel.h"

namespace {

// The byte that lights these segments, by the bit order of the display.
sim::Byte lit(const std::string& segments) {
    const std::string order = "efgpabcd";  // p is the point
    unsigned byte = 0;
    for (char segment : segments) byte |= 1u << order.find(segment);
    return static_cast<sim::Byte>(byte);
}

struct Shown {
    char character;
    const char* segments;
};

// A seven-segment digit: a top, b and c the right side from the top, d the
// bottom, e and f the left side from the bottom, g the middle.
const Shown Characters[] = {
    {'0', "abcdef"}, {'1', "bc"},     {'2', "abdeg"},  {'3', "abcdg"},  {'4', "bcfg"},   {'5', "acdfg"},
    {'6', "acdefg"}, {'7', "abc"},    {'8', "abcdefg"}, {'9', "abcdfg"}, {'A', "abcefg"}, {'b', "cdefg"},
    {'C', "adef"},   {'c', "deg"},    {'d', "bcdeg"},  {'E', "adefg"},  {'F', "aefg"},   {'H', "bcefg"},
    {'h', "cefg"},   {'L', "def"},    {'n', "ceg"},    {'o', "cdeg"},   {'P', "abefg"},  {'r', "eg"},
    {'U', "bcdef"},  {'u', "cde"},    {'-', "g"},      {'_', "d"},      {' ', ""},
};

TEST(Display, EachCharacterFromTheSegmentsItLights) {
    for (const Shown& shown : Characters) {
        EXPECT_EQ(boards::digitCharacter(lit(shown.segments)), shown.character) << shown.segments;
        EXPECT_EQ(boards::digitCharacter(lit(std::string(shown.segments) + "p")), shown.character)
            << "the point is shown apart: " << shown.segments;
        EXPECT_EQ(boards::segmentsOf(shown.character), lit(shown.segments)) << shown.character;
    }
}

TEST(Display, AnyOtherPatternIsAQuestionMark) {
    for (const char* segments : {"a", "e", "ab", "abcdeg", "fg", "abcdefgp"}) {
        const bool known = std::string(segments) == "abcdefgp";  // 8 with its point
        EXPECT_EQ(boards::digitCharacter(lit(segments)) == '?', !known) << segments;
    }
}

// What the page draws: a digit's lit segments by name, from bit 0 (e f g
// point a b c d).
TEST(Display, LitSegmentsAreNamedFromBit0) {
    const struct {
        sim::Byte segments;
        const char* lit;
    } digits[] = {
        {0x66, "fgbc"},      // a 4: b c f g
        {0x08, "p"},         // the point alone
        {0x81, "ed"},        // bits 0 and 7
        {0xFF, "efgpabcd"},  // all
        {0x00, ""},
    };
    for (const auto& digit : digits) EXPECT_EQ(boards::litSegments(digit.segments), digit.lit) << int{digit.segments};
}

TEST(Keys, EachIsHeld20MsAndTheNextGoesDown60MsAfterTheFirstAt100Ms) {
    // At 3.072 MHz a millisecond is 3072 T-states.
    struct Case {
        std::size_t index;
        std::uint64_t down;
        std::uint64_t up;
    };
    const Case cases[] = {
        {0, 100 * 3072, 120 * 3072},
        {1, 180 * 3072, 200 * 3072},
        {5, 500 * 3072, 520 * 3072},
    };
    for (const Case& c : cases) {
        const boards::KeyPress press = boards::keyPressTimes(c.index, 3'072'000);
        EXPECT_EQ(press.down, c.down) << c.index;
        EXPECT_EQ(press.up, c.up) << c.index;
    }
}

TEST(Keys, NamesAreSplitAtBlanksInUpperCase) {
    EXPECT_EQ(boards::keyNames(" 1  exec\tNext "), (std::vector<std::string>{"1", "EXEC", "NEXT"}));
}

}  // namespace
