// The language server's reading of this dialect: which word of a line is a
// label, an assignment, a mnemonic, a register or a name in an operand; the
// number rule; the names a rename may give; columns as the protocol counts.
#include "as85lsp/source_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using as85lsp::NameRole;
using as85lsp::TokenKind;

// Each token of the line as KIND:text, a name with its role.
std::string shape(const std::string& line) {
    std::string out;
    for (const as85lsp::Token& t : as85lsp::tokenize(line)) {
        const char* kind = "";
        switch (t.kind) {
        case TokenKind::Name: kind = t.role == NameRole::Label ? "label" : t.role == NameRole::Assignment ? "assign" : "name"; break;
        case TokenKind::Mnemonic: kind = "op"; break;
        case TokenKind::Directive: kind = "dir"; break;
        case TokenKind::Register: kind = "reg"; break;
        case TokenKind::Number: kind = "num"; break;
        case TokenKind::Character: kind = "char"; break;
        case TokenKind::Text: kind = "text"; break;
        case TokenKind::Comment: kind = "comment"; break;
        case TokenKind::Punctuation: kind = "p"; break;
        }
        out += std::string(out.empty() ? "" : " ") + kind + ":" + t.text;
    }
    return out;
}

TEST(SourceText, TokensOfALine) {
    const struct {
        const char* line;
        const char* tokens;
    } cases[] = {
        {"START: MVI A,10H ; go", "label:START op:MVI reg:A p:, num:10H comment:; go"},
        {"L1: L2 : nop", "label:L1 label:L2 op:nop"},
        {"COUNT = COUNT + 1", "assign:COUNT p:= name:COUNT p:+ num:1"},
        {". = 100H", "assign:. p:= num:100H"},
        {"  LXI HL,TABLE+2", "op:LXI reg:HL p:, name:TABLE p:+ num:2"},
        {"  .BYTE B, H(ADDR)", "dir:.BYTE name:B p:, p:H p:( name:ADDR p:)"},       // B is a name in data
        {"  MVI B,L (ADDR)", "op:MVI reg:B p:, p:L p:( name:ADDR p:)"},               // L( is the function
        {"MSG: .ASCII /A;B/ ; said", "label:MSG dir:.ASCII text:/A;B/ comment:; said"},  // ';' inside the text
        {"  .ascii 'no end", "dir:.ascii text:'no end"},
        {"  MVI A,';'", "op:MVI reg:A p:, char:';'"},                                   // no comment
        {"  .WORD 10h", "dir:.WORD num:10 name:h"},                                     // lower h is no suffix
        {"  5, 6", "num:5 p:, num:6"},
        {"JMP: JMP JMP", "label:JMP op:JMP name:JMP"},
        {"X = 5\f JUNK", "assign:X p:= num:5 comment:\f JUNK"},
        {"\t; only a comment", "comment:; only a comment"},
    };
    for (const auto& c : cases) EXPECT_EQ(shape(c.line), c.tokens) << c.line;
}

TEST(SourceText, TokensKnowTheirLinesAndColumns) {
    std::vector<as85lsp::Token> tokens = as85lsp::tokenize("A:\r\n  NOP\nB: RET");
    ASSERT_EQ(tokens.size(), 4U);
    EXPECT_EQ(tokens[1].line, 1U);
    EXPECT_EQ(tokens[1].begin, 2U);
    EXPECT_EQ(tokens[1].end, 5U);
    EXPECT_EQ(tokens[3].line, 2U);
    EXPECT_EQ(tokens[3].begin, 3U);
}

// The scanner's rule: hexadecimal by default; '#', 'Q', '.' choose the
// radix; every digit counts with its hexadecimal value; 16 bits kept.
TEST(SourceText, NumbersReadAsTheAssemblerReadsThem) {
    const struct {
        const char* token;
        unsigned value;
    } cases[] = {
        {"0FFH", 255}, {"0FFFFH", 65535}, {"10000H", 0}, {"377Q", 255}, {"255.", 255},
        {"1111#", 15}, {"12", 18},        {"1B", 27},    {"19Q", 17},   {"1F#", 17},
    };
    for (const auto& c : cases) EXPECT_EQ(as85lsp::numberValue(c.token), c.value) << c.token;
}

TEST(SourceText, NamesARenameMayGive) {
    for (const char* good : {"LOOP2", "loop", "_x", "$A", ".LOCAL", "MOVE", "BCD"}) {
        EXPECT_TRUE(as85lsp::isValidNewName(good)) << good;
    }
    for (const char* bad : {"", "2LOOP", "A-B", "MOV", "mvi", ".BYTE", "B", "hl", "SP", ".", "X Y"}) {
        EXPECT_FALSE(as85lsp::isValidNewName(bad)) << bad;
    }
}

// "é" is two bytes and one UTF-16 unit; "𝄞" four bytes and two units.
TEST(SourceText, ColumnsInUtf16Units) {
    const std::string line = "; \xC3\xA9 \xF0\x9D\x84\x9E X";
    EXPECT_EQ(as85lsp::utf16Column(line, 4), 3U);   // after é
    EXPECT_EQ(as85lsp::utf16Column(line, 9), 6U);   // after 𝄞
    EXPECT_EQ(as85lsp::utf16Column(line, 10), 7U);  // on X
    EXPECT_EQ(as85lsp::byteColumn(line, 7), 10U);
    EXPECT_EQ(as85lsp::byteColumn(line, 3), 4U);
    EXPECT_EQ(as85lsp::byteColumn(line, 99), line.size());
}

}  // namespace
