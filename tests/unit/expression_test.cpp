// The expression evaluator: each operator with each pairing of relocation
// kinds, the letters they raise, the overflow rule of 16-bit addition, and the
// range test of 8-bit operands.
#include <gtest/gtest.h>

#include <string>

#include "as85/expressions.h"
#include "in_process.h"

namespace {

constexpr RelocKind A = Absolute;
constexpr RelocKind R = Relocatable;
constexpr RelocKind E = External;

// REL and REL2 are relocatable labels, HIREL one high in the section, EXT is
// declared external, SIX is assigned; "." stands at relocatable 0200; UNDEF
// is never defined.
class Expressions : public ::testing::Test {
protected:
    void SetUp() override {
        unit::resetModules();
        unit::define("REL", 0x0150, false, R);
        unit::define("REL2", 0x0030, false, R);
        unit::define("HIREL", 0x8000, false, R);
        unit::define("EXT", 0, true, E);
        unit::define("SIX", 6, true, A);
        output::selectSection(Relocatable);
        output::setCounter(0x0200, Relocatable);
    }
};

struct ExprCase {
    const char* text;
    Word value;
    RelocKind kind;
    char letter;
    TokenKind rest = EndOfStatement;  // the token the evaluation stops at
};

TEST_F(Expressions, OperatorsKindsAndLetters) {
    const ExprCase cases[] = {
        // "+": at most one operand may be other than absolute.
        {"1+2", 3, A, ' '},
        {"REL+2", 0x0152, R, ' '},
        {"2+REL", 0x0152, R, ' '},
        {"REL+REL2", 0x0180, R, 'X'},
        {"EXT+5", 5, E, ' '},
        {"5+EXT", 5, E, ' '},
        {"EXT+REL", 0x0150, E, 'X'},
        {"REL+EXT", 0x0150, R, 'X'},
        // "-": two relocatable values give their absolute distance; any other
        // non-absolute right operand is dropped.
        {"REL-2", 0x014E, R, ' '},
        {"REL-REL2", 0x0120, A, ' '},
        {"REL2-REL", 0xFEE0, A, ' '},
        {"HIREL-REL", 0x7EB0, A, 'V'},
        {"5-REL", 5, A, 'X'},
        {"EXT-REL", 0, E, 'X'},
        {"REL-EXT", 0x0150, R, 'X'},
        {"5-EXT", 5, A, 'X'},
        {"EXT-1", 0xFFFF, E, ' '},
        {"10-4-3", 9, A, ' '},
        // The location counter.
        {".", 0x0200, R, ' '},
        {".+2", 0x0202, R, ' '},
        {".-REL", 0x00B0, A, ' '},
        // Leading signs start from 0, absolute; elsewhere a sign is no primary.
        {"-1", 0xFFFF, A, ' '},
        {"-8000H", 0x8000, A, ' '},
        {"-REL", 0, A, 'X'},
        {"+REL", 0x0150, R, ' '},
        {"-EXT", 0, A, 'X'},
        {"+EXT", 0, E, ' '},
        {"(-3)", 0xFFFD, A, ' '},
        {"-(-3)", 3, A, ' '},
        {"+-1", 0xFFFF, A, 'Q'},
        {"2*-3", 0xFFFD, A, 'Q'},
        // "*" and "/": absolute operands only, low 16 bits, quotient truncated.
        {"3*4", 12, A, ' '},
        {"100H*100H", 0, A, ' '},
        {"0FFFFH*0FFFFH", 1, A, ' '},
        {"7/2", 3, A, ' '},
        {"24/4/2", 4, A, ' '},
        {"2+3*4", 14, A, ' '},
        {"2*(3+4)", 14, A, ' '},
        {"SIX*2", 12, A, ' '},
        {"REL*2", 0, A, 'X'},
        {"2*REL", 0, A, 'X'},
        {"REL/2", 0, A, 'X'},
        {"8/REL", 0, A, 'X'},
        {"EXT*1", 0, A, 'X'},
        {"REL*2+1", 1, A, 'X'},
        // A zero divisor: quotient 0 and 'V'.
        {"5/0", 0, A, 'V'},
        {"0/0", 0, A, 'V'},
        {"7/(3-3)+1", 1, A, 'V'},
        // High and low byte.
        {"H(1234H)", 0x12, A, ' '},
        {"L(1234H)", 0x34, A, ' '},
        {"h(1234H)", 0x12, A, ' '},
        {"H (1234H)", 0x12, A, ' '},
        {"H(-1)", 0xFF, A, ' '},
        {"H(1234H)+1", 0x13, A, ' '},
        {"H(1234H)*2", 0x24, A, ' '},
        {"H(REL)", 0x01, A, 'X'},
        {"L(REL)", 0x50, A, 'X'},
        {"H(EXT)", 0, A, 'X'},
        {"L(1234H", 0x34, A, ')'},
        {"H+1", 1, A, 'U'},  // without "(" H is an ordinary name
        {"L", 0, A, 'U'},
        // Parentheses.
        {"(1+2)*3", 9, A, ' '},
        {"((1))", 1, A, ' '},
        {"(REL)+1", 0x0151, R, ' '},
        {"(1+2", 3, A, ')'},
        {"(UNDEF", 0, A, 'U'},  // the first letter of a line is the one kept
        // Symbols.
        {"SIX", 6, A, ' '},
        {"EXT", 0, E, ' '},
        {"UNDEF", 0, A, 'U'},
        // No primary: 0, and the token stays.
        {"", 0, A, 'Q'},
        {",", 0, A, 'Q', ','},
        {")", 0, A, 'Q', ')'},
        {"1+", 1, A, 'Q'},
        {"*2", 0, A, 'Q'},
        // Overflow: both addends above 7FFF and the reduced sum below 7FFF.
        {"8000H+8000H", 0, A, 'V'},
        {"8001H+8000H", 1, A, 'V'},
        {"8000H+0FFFFH", 0x7FFF, A, ' '},
        {"0FFFFH+0FFFFH", 0xFFFE, A, ' '},
        {"7FFFH+0FFFFH", 0x7FFE, A, ' '},
        {"7FFFH+1", 0x8000, A, ' '},
        {"8000H-2", 0x7FFE, A, 'V'},
        {"8000H-1", 0x7FFF, A, ' '},
        {"8000H-0", 0x8000, A, ' '},
        {"0FFFFH-1", 0xFFFE, A, ' '},
    };
    for (const ExprCase& c : cases) {
        SCOPED_TRACE(c.text);
        unit::startLine(c.text);
        ExprResult result = as85::evalExpression();
        EXPECT_EQ(result.value, c.value);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(unit::errorLetter(), c.letter);
        EXPECT_EQ(as85::tokenKind, c.rest);
    }
}

TEST_F(Expressions, ByteOperandsAreAbsoluteAndAtMostFF) {
    const ExprCase cases[] = {
        {"0FFH", 0xFF, A, ' '},
        {"'A'", 65, A, ' '},
        {"REL2-REL2", 0, A, ' '},
        {"100H", 0x100, A, 'V'},
        {"-1", 0xFFFF, A, 'V'},
        {"REL-REL2", 0x0120, A, 'V'},
        {"REL2", 0x30, A, 'V'},  // relocatable: 'V', not 'X'
        {"EXT", 0, A, 'V'},
        {"L(REL)", 0x50, A, 'X'},
        {"5/0", 0, A, 'V'},
        {"UNDEF", 0, A, 'U'},
        {"", 0, A, 'Q'},
    };
    for (const ExprCase& c : cases) {
        SCOPED_TRACE(c.text);
        unit::startLine(c.text);
        EXPECT_EQ(as85::evalByte(), c.value);
        EXPECT_EQ(unit::errorLetter(), c.letter);
    }
}

TEST_F(Expressions, AddWordBoundaries) {
    struct Case {
        Word a, b, sum;
        char letter;
    };
    const Case cases[] = {
        {0x8000, 0x8000, 0x0000, 'V'}, {0x8000, 0xFFFF, 0x7FFF, ' '}, {0xFFFF, 0x8000, 0x7FFF, ' '},
        {0x8000, 0xFFFE, 0x7FFE, 'V'}, {0xFFFF, 0xFFFF, 0xFFFE, ' '}, {0x7FFF, 0xFFFF, 0x7FFE, ' '},
        {0x7FFF, 0x0001, 0x8000, ' '}, {0x8001, 0x8001, 0x0002, 'V'}, {0x0000, 0x0000, 0x0000, ' '},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.a << " + " << c.b);
        output::resetListingLine();
        EXPECT_EQ(as85::addWord(c.a, c.b), c.sum);
        EXPECT_EQ(unit::errorLetter(), c.letter);
    }
    // Subtraction adds the two's complement, which is 0 for 0.
    output::resetListingLine();
    EXPECT_EQ(as85::subWord(0x8000, 0), 0x8000);
    EXPECT_EQ(as85::subWord(0x8000, 1), 0x7FFF);
    EXPECT_EQ(unit::errorLetter(), ' ');
    EXPECT_EQ(as85::subWord(0x8000, 2), 0x7FFE);
    EXPECT_EQ(unit::errorLetter(), 'V');
}

}  // namespace
