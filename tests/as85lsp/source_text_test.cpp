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

// The protocol's lines end at LF, CR LF or a lone CR; the assembler's at LF
// alone, so a line after a lone CR begins on a later editor line.
TEST(SourceText, LinesAsTheEditorAndTheAssemblerCountThem) {
    EXPECT_EQ(as85lsp::editorLines("A\r\nB\rC\nD\r"), (std::vector<std::string_view>{"A", "B", "C", "D", ""}));
    EXPECT_EQ(as85lsp::editorLines(""), (std::vector<std::string_view>{""}));
    // "A\rB" is the assembler's first line, "C\r" its second, "D" its third.
    EXPECT_EQ(as85lsp::editorLineOfLineFeedLines("A\rB\nC\r\nD"), (std::vector<std::size_t>{0, 2, 3}));
    EXPECT_EQ(as85lsp::editorLineOfLineFeedLines("A\nB\n"), (std::vector<std::size_t>{0, 1, 2}));
}

// Line 0 of Unicode: "é" is one UTF-16 unit, "𝄞" two (a surrogate pair);
// columns: X 0, é 11 (in quotes) and 19 (in café), 𝄞 21-22, "ok" 24-25,
// the line's end 26.
const char* const Unicode = "X:  MVI A,'\xC3\xA9' ; caf\xC3\xA9 \xF0\x9D\x84\x9E ok\nNEXT: RET\n";
const char* const Crlf = "A: NOP\r\nB: RET\r\nC: HLT\r\n";
const char* const LoneCr = "A: NOP\rB: RET\rC: HLT";

TEST(SourceText, IncrementalChangesLandWhereTheProtocolSays) {
    const struct {
        const char* text;
        as85lsp::Position start;
        as85lsp::Position end;
        const char* newText;
        const char* expected;
    } cases[] = {
        {Unicode, {0, 24}, {0, 26}, "fine", "X:  MVI A,'\xC3\xA9' ; caf\xC3\xA9 \xF0\x9D\x84\x9E fine\nNEXT: RET\n"},
        {Unicode, {0, 19}, {0, 20}, "e", "X:  MVI A,'\xC3\xA9' ; cafe \xF0\x9D\x84\x9E ok\nNEXT: RET\n"},
        {Unicode, {0, 23}, {0, 23}, "!", "X:  MVI A,'\xC3\xA9' ; caf\xC3\xA9 \xF0\x9D\x84\x9E! ok\nNEXT: RET\n"},
        // Inside the pair: after it, as no byte offset splits a character.
        {Unicode, {0, 22}, {0, 22}, "!", "X:  MVI A,'\xC3\xA9' ; caf\xC3\xA9 \xF0\x9D\x84\x9E! ok\nNEXT: RET\n"},
        // Past the line's end: the line's end.
        {Unicode, {0, 99}, {0, 99}, "Z", "X:  MVI A,'\xC3\xA9' ; caf\xC3\xA9 \xF0\x9D\x84\x9E okZ\nNEXT: RET\n"},
        {Unicode, {1, 6}, {1, 9}, "HLT", "X:  MVI A,'\xC3\xA9' ; caf\xC3\xA9 \xF0\x9D\x84\x9E ok\nNEXT: HLT\n"},
        // Across lines, from after "A: " to after "C: ".
        {Crlf, {0, 3}, {2, 3}, "X", "A: XHLT\r\n"},
        // The end of a line is before its CR LF; the start of the next after.
        {Crlf, {0, 50}, {1, 0}, "", "A: NOPB: RET\r\nC: HLT\r\n"},
        {Crlf, {1, 6}, {1, 6}, "\r\nD: NOP", "A: NOP\r\nB: RET\r\nD: NOP\r\nC: HLT\r\n"},
        // At the end: the empty last line, and a line past it.
        {Crlf, {3, 0}, {3, 0}, " .END\r\n", "A: NOP\r\nB: RET\r\nC: HLT\r\n .END\r\n"},
        {Crlf, {9, 4}, {9, 4}, ";", "A: NOP\r\nB: RET\r\nC: HLT\r\n;"},
        {Crlf, {2, 3}, {7, 0}, "NOP", "A: NOP\r\nB: RET\r\nC: NOP"},
        // The end before the start: the same range.
        {Crlf, {1, 3}, {0, 3}, "", "A: RET\r\nC: HLT\r\n"},
        {LoneCr, {1, 3}, {1, 6}, "JMP A", "A: NOP\rB: JMP A\rC: HLT"},
        {LoneCr, {2, 0}, {2, 0}, "; ", "A: NOP\rB: RET\r; C: HLT"},
        {"A\r\nB\rC\nD", {3, 0}, {3, 1}, "E", "A\r\nB\rC\nE"},
        {"", {0, 0}, {0, 0}, "  NOP\n", "  NOP\n"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        as85lsp::replaceRange(text, c.start, c.end, c.newText);
        EXPECT_EQ(text, c.expected) << c.start.line << ":" << c.start.character << "-" << c.end.line << ":"
                                    << c.end.character << " in " << c.text;
    }
}

}  // namespace
