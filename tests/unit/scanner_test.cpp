// The token scanner: numbers in every radix with their exact-case suffixes,
// character constants, identifiers and their look-ahead, and the characters
// that end a statement.
#include <gtest/gtest.h>

#include <string>

#include "in_process.h"

namespace {

using as85::tokenKind;

// The line's tokens up to the end of the statement: numbers in decimal,
// identifiers by name, any other token as [c].
std::string tokens(std::string_view line) {
    unit::startLine(line);
    std::string out;
    for (int count = 0; tokenKind != EndOfStatement; ++count) {
        if (count == 20) return out + " ...";
        if (!out.empty()) out += ' ';
        if (tokenKind == Number) {
            out += std::to_string(as85::tokenValue);
        } else if (tokenKind == Identifier) {
            out += unit::tokenText();
        } else {
            out += std::string("[") + static_cast<char>(tokenKind) + "]";
        }
        as85::getToken();
    }
    return out;
}

struct ScanCase {
    std::string_view line;
    const char* tokens;
    char letter;
};

void expectScans(const ScanCase* begin, const ScanCase* end) {
    for (const ScanCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(std::string(c->line));
        EXPECT_EQ(tokens(c->line), c->tokens);
        EXPECT_EQ(unit::errorLetter(), c->letter);
    }
}

class Scanner : public ::testing::Test {
protected:
    void SetUp() override { unit::resetModules(); }
};

TEST_F(Scanner, Numbers) {
    const ScanCase cases[] = {
        // Hexadecimal is the default; an upper-case H ends the number.
        {"0FFH", "255", ' '},
        {"0FFFFH", "65535", ' '},
        {"10000H", "0", ' '},
        {"12", "18", ' '},
        {"9ABCDEF", "52719", ' '},  // only the low 16 bits stay, without a letter
        {"0ffH", "255", ' '},
        {"1B", "27", ' '},  // B, D and E are digits, not suffixes
        {"1D", "29", ' '},
        {"1E", "30", ' '},
        {"12H3", "18 3", ' '},
        // Octal, decimal and binary suffixes.
        {"377Q", "255", ' '},
        {"177777Q", "65535", ' '},
        {"200000Q", "0", ' '},
        {"255.", "255", ' '},
        {"65535.", "65535", ' '},
        {"65536.", "0", ' '},
        {"1111#", "15", ' '},
        {"0#", "0", ' '},
        // Every digit counts with its hexadecimal value, whatever the radix.
        {"19Q", "17", ' '},
        {"1F#", "17", ' '},
        {"1f#", "17", ' '},
        {"A0.", "A0.", ' '},  // a letter first: an identifier, never a number
        // Suffixes are exact case: a lower-case h or q is the next token.
        {"10h", "16 H", ' '},
        {"10q", "16 Q", ' '},
        {"0ffh", "255 H", ' '},
        // Where the digit run stops.
        {"0X12", "0 X12", ' '},
        {"12.5", "12 5", ' '},
        {"1G", "1 G", ' '},
        {"5;6", "5", ' '},
        {"7,8", "7 [,] 8", ' '},
    };
    expectScans(std::begin(cases), std::end(cases));
}

TEST_F(Scanner, CharacterConstants) {
    const ScanCase cases[] = {
        {"'A'", "65", ' '},
        {"'a'", "97", ' '},
        {"';'", "59", ' '},  // between apostrophes ';' begins no comment
        {"' '", "32", ' '},
        {"'''", "39", ' '},
        {"'\t'", "9", ' '},
        {"'\xE9'", "233", ' '},
        {"'A'+1", "65 [+] 1", ' '},
        {"'AB'", "65 B 0", '\''},  // B and the last apostrophe are scanned on
        {"'A", "65", '\''},
        {"'", "0", '\''},  // nothing is read beyond the line's end
        {"5,'", "5 [,] 0", '\''},
    };
    expectScans(std::begin(cases), std::end(cases));
}

TEST_F(Scanner, IdentifiersAndPunctuation) {
    const ScanCase cases[] = {
        {"loop Loop LOOP", "LOOP LOOP LOOP", ' '},
        {"A.B$_9", "A.B$_9", ' '},
        {"A-B", "A [-] B", ' '},
        {"ABH", "ABH", ' '},
        {"$", "$", ' '},
        {".", ".", ' '},
        {".byte", ".BYTE", ' '},
        {"_x", "_X", ' '},
        {" \t X \t ( ) ", "X [(] [)]", ' '},
        {"@ \x80 \x01", "[@] [\x80] [\x01]", ' '},
        // The characters that end a statement.
        {"X;Y", "X", ' '},
        {"X\fY", "X", ' '},
        {std::string_view("X\0Y", 3), "X", ' '},
        {"", "", ' '},
        {" \t ", "", ' '},
    };
    expectScans(std::begin(cases), std::end(cases));
}

TEST_F(Scanner, LookAheadSkipsBlanksAndKeepsOnlyColonEqualsParenthesis) {
    struct Case {
        const char* line;
        char lookAhead;
    };
    const Case cases[] = {
        {"LABEL:", ':'}, {"LABEL :", ':'}, {"X\t =", '='}, {"H (5)", '('}, {"H(5)", '('},
        {"X ,", ' '},    {"X", ' '},       {"X+", ' '},    {"X;:", ' '},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        unit::startLine(c.line);
        ASSERT_EQ(tokenKind, Identifier);
        EXPECT_EQ(as85::lookAhead, c.lookAhead);
        // The look-ahead character itself is the next token.
        as85::getToken();
        if (c.lookAhead != ' ') {
            EXPECT_EQ(tokenKind, static_cast<TokenKind>(c.lookAhead));
        }
    }
}

TEST_F(Scanner, LeftOverTokensDrawTAndEndTheStatement) {
    unit::startLine("1 2");
    as85::getToken();
    ASSERT_EQ(tokenKind, Number);
    as85::checkEndOfStatement();
    EXPECT_EQ(unit::errorLetter(), 'T');
    EXPECT_EQ(tokenKind, EndOfStatement);

    unit::startLine("1");
    as85::getToken();
    as85::checkEndOfStatement();
    EXPECT_EQ(unit::errorLetter(), ' ');
}

}  // namespace
