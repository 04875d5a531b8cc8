// The directives, assembled in-process and read back from the listing and
// the hex file: data with its continuation lines, the counters moved by
// .PAGE, .ABS and .REL, the declarations of .GLOBL and the end of the source.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "listing_line.h"
#include "support/assemble.h"

using as85test::assemble;
using as85test::bodyLines;
using as85test::symbolLines;
using isatest::code;
using isatest::hexFile;
using isatest::listed;
using isatest::plain;

namespace {

// A continuation line: address and bytes, no source text.
std::string continued(int address, const std::vector<int>& bytes, char letter = ' ') {
    return listed(letter, address, ' ', bytes, ' ', "");
}

// One assembled source and what it must give: the listing lines after the
// symbol table, the hex file (when the case states it) and the count line.
struct DirectiveCase {
    const char* name;
    const char* source;
    std::vector<std::string> lines;
    std::optional<std::string> hex;
    const char* summary;  // nullptr: not stated
};

std::vector<DirectiveCase> directiveCases() {
    return {
        // Three bytes to a listing line: the fourth opens a line of its own, and a
        // letter belongs to the line that holds its item, so one statement can count
        // several error lines.
        {"ByteDirectiveThreeBytesToALineAndALetterPerLine",
         "        .BYTE 1,2,3\n"
         "        .BYTE 4,5,6,7\n"
         "        .BYTE 1,,3\n"
         "        .BYTE\n"
         "        .BYTE 100H,2,3,4,5,6,-2\n"
         "        .byte 'a',0FFH,377Q,255.\n"
         "        .END\n",
         {
             code(0x0000, {0x01, 0x02, 0x03}, "        .BYTE 1,2,3"),
             code(0x0003, {0x04, 0x05, 0x06}, "        .BYTE 4,5,6,7"),
             continued(0x0006, {0x07}),
             listed('Q', 0x0007, ' ', {0x01, 0x00, 0x03}, ' ', "        .BYTE 1,,3"),
             listed('Q', 0x000A, ' ', {0x00}, ' ', "        .BYTE"),
             listed('V', 0x000B, ' ', {0x00, 0x02, 0x03}, ' ', "        .BYTE 100H,2,3,4,5,6,-2"),
             continued(0x000E, {0x04, 0x05, 0x06}),
             continued(0x0011, {0xFE}, 'V'),
             code(0x0012, {0x61, 0xFF, 0xFF}, "        .byte 'a',0FFH,377Q,255."),
             continued(0x0015, {0xFF}),
             plain("        .END"),
         },
         hexFile({0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x01, 0x00, 0x03, 0x00,
                  0x00, 0x02, 0x03, 0x04, 0x05, 0x06, 0xFE, 0x61, 0xFF, 0xFF, 0xFF}),
         "     4 errors."},

        // A statement that does not start with a mnemonic is a byte list, after
        // labels too; H( at the start is the high-byte operator, not a label.
        {"ByteListStatementWithoutMnemonicIsByteData",
         "        12H,34H\n"
         "LBL:    'A',5\n"
         "        H(1234H),L(1234H)\n"
         "VAL = 7\n"
         "        VAL,VAL+1,VAL+2,VAL+3\n"
         "        JMP LBL\n"
         "        .END\n",
         {
             code(0x0000, {0x12, 0x34}, "        12H,34H"),
             code(0x0002, {0x41, 0x05}, "LBL:    'A',5"),
             code(0x0004, {0x12, 0x34}, "        H(1234H),L(1234H)"),
             plain("VAL = 7"),
             code(0x0006, {0x07, 0x08, 0x09}, "        VAL,VAL+1,VAL+2,VAL+3"),
             continued(0x0009, {0x0A}),
             code(0x000A, {0xC3, 0x02, 0x00}, "        JMP LBL"),
             plain("        .END"),
         },
         std::nullopt,
         " No errors."},

        // One word to a listing line, low byte first; the kind of each word marks
        // its own line. A byte item must be absolute and never marks its line.
        {"WordDirectiveOneWordToALineEachWithItsOwnMarkAndLetter",
         "        .WORD 1234H,0ABCDH,-1\n"
         "        .WORD 5,UNDEF,7\n"
         "        .REL\n"
         "HERE:   .WORD HERE,1,HERE+2\n"
         "        .BYTE HERE+1\n"
         "        .END\n",
         {
             code(0x0000, {0x34, 0x12}, "        .WORD 1234H,0ABCDH,-1"),
             continued(0x0002, {0xCD, 0xAB}),
             continued(0x0004, {0xFF, 0xFF}),
             code(0x0006, {0x05, 0x00}, "        .WORD 5,UNDEF,7"),
             continued(0x0008, {0x00, 0x00}, 'U'),
             continued(0x000A, {0x07, 0x00}),
             plain("        .REL"),
             listed(' ', 0x0000, '"', {0x00, 0x00}, '"', "HERE:   .WORD HERE,1,HERE+2"),
             listed(' ', 0x0002, '"', {0x01, 0x00}, ' ', ""),
             listed(' ', 0x0004, '"', {0x02, 0x00}, '"', ""),
             listed('V', 0x0006, '"', {0x01}, ' ', "        .BYTE HERE+1"),
             plain("        .END"),
         },
         hexFile({0x34, 0x12, 0xCD, 0xAB, 0xFF, 0xFF, 0x05, 0x00, 0x00, 0x00, 0x07, 0x00,
                  0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x01}),
         "     2 errors."},

        // The text between two equal delimiters goes out unchanged, three characters
        // to a listing line; the end of the line closes an open string with 'A'.
        {"AsciiDirectiveCharactersBetweenDelimitersThreeToALine",
         "        .ASCII /ABCDEFG/\n"
         "        .ascii \"a;b c\" ; comment\n"
         "        .ASCII //\n"
         "        .ASCII *ABCD\n"
         "        .ASCII\n"
         "        .ASCII 'XY' JUNK\n"
         "        .ASCII\t,'\t,\n"
         "        .END\n",
         {
             code(0x0000, {0x41, 0x42, 0x43}, "        .ASCII /ABCDEFG/"),
             continued(0x0003, {0x44, 0x45, 0x46}),
             continued(0x0006, {0x47}),
             code(0x0007, {0x61, 0x3B, 0x62}, "        .ascii \"a;b c\" ; comment"),
             continued(0x000A, {0x20, 0x63}),
             code(0x000C, {}, "        .ASCII //"),
             code(0x000C, {0x41, 0x42, 0x43}, "        .ASCII *ABCD"),
             continued(0x000F, {0x44}, 'A'),
             listed('A', 0x0010, ' ', {}, ' ', "        .ASCII"),
             listed('T', 0x0010, ' ', {0x58, 0x59}, ' ', "        .ASCII 'XY' JUNK"),
             code(0x0012, {0x27, 0x09}, "        .ASCII\t,'\t,"),
             plain("        .END"),
         },
         std::nullopt,
         "     3 errors."},

        // .PAGE rounds the current section's counter up to a multiple of 100H,
        // wrapping to 0 above 0FF00H; the skipped space leaves no trace in the hex file.
        {"PageDirectiveRoundsTheCurrentCounterUpToAPage",
         "        . = 100H\n"
         "        .PAGE\n"
         "        NOP\n"
         "        .PAGE\n"
         "        NOP\n"
         "        . = 0FF00H\n"
         "        .PAGE\n"
         "        NOP\n"
         "        .PAGE\n"
         "        NOP\n"
         "        .REL\n"
         "        NOP\n"
         "        .PAGE\n"
         "        NOP\n"
         "        .PAGE\n"
         "        .ABS\n"
         "        NOP\n"
         "        .REL\n"
         "        NOP\n"
         "        .END\n",
         {
             plain("        . = 100H"),
             plain("        .PAGE"),
             code(0x0100, {0x00}, "        NOP"),
             plain("        .PAGE"),
             code(0x0200, {0x00}, "        NOP"),
             plain("        . = 0FF00H"),
             plain("        .PAGE"),
             code(0xFF00, {0x00}, "        NOP"),
             plain("        .PAGE"),
             code(0x0000, {0x00}, "        NOP"),
             plain("        .REL"),
             listed(' ', 0x0000, '"', {0x00}, ' ', "        NOP"),
             plain("        .PAGE"),
             listed(' ', 0x0100, '"', {0x00}, ' ', "        NOP"),
             plain("        .PAGE"),
             plain("        .ABS"),
             code(0x0001, {0x00}, "        NOP"),
             plain("        .REL"),
             listed(' ', 0x0200, '"', {0x00}, ' ', "        NOP"),
             plain("        .END"),
         },
         hexFile(std::vector<int>(8, 0x00)),
         " No errors."},

        // Each section keeps its own counter across switches.
        {"SectionDirectivesEachSectionGoesOnWhereItStopped",
         "        .REL\n"
         "        .BYTE 1,2,3\n"
         "        .ABS\n"
         "        .BYTE 4,5\n"
         "        .REL\n"
         "        .BYTE 6\n"
         "        .ABS\n"
         "        NOP\n"
         "        .END\n",
         {
             plain("        .REL"),
             listed(' ', 0x0000, '"', {0x01, 0x02, 0x03}, ' ', "        .BYTE 1,2,3"),
             plain("        .ABS"),
             code(0x0000, {0x04, 0x05}, "        .BYTE 4,5"),
             plain("        .REL"),
             listed(' ', 0x0003, '"', {0x06}, ' ', "        .BYTE 6"),
             plain("        .ABS"),
             code(0x0002, {0x00}, "        NOP"),
             plain("        .END"),
         },
         "01020304050600\r\n",
         nullptr},

        // A declared name that the source never defines is external with value 0; one
        // that it defines later, by label or assignment, becomes that symbol. A label
        // declared afterwards stays the label. An assigned name declared afterwards
        // reads 0 until it is assigned again, which pass 2 shows before the assignment.
        {"GloblDirectiveDeclarationsMeetTheDefinitionsOfTheSource",
         "        .GLOBL EXT, LATER , LATE2\n"
         "        .GLOBL 5\n"
         "        .GLOBL A1,,A2\n"
         "        .GLOBL\n"
         "        MVI A,ASG\n"
         "ASG = 5\n"
         "        .GLOBL ASG\n"
         "        MVI A,ASG\n"
         "EARLY:  NOP\n"
         "        .GLOBL EARLY\n"
         "        JMP EXT\n"
         "        JMP LATER\n"
         "        LXI HL,LATE2\n"
         "LATER:  JMP EARLY\n"
         "LATE2 = 1234H\n"
         "        JMP A2\n"
         "        JMP A1\n"
         "        .END\n",
         {
             plain("        .GLOBL EXT, LATER , LATE2"),
             plain("        .GLOBL 5", 'G'),
             plain("        .GLOBL A1,,A2", 'G'),
             plain("        .GLOBL", 'G'),
             code(0x0000, {0x3E, 0x00}, "        MVI A,ASG"),
             plain("ASG = 5"),
             plain("        .GLOBL ASG"),
             code(0x0002, {0x3E, 0x05}, "        MVI A,ASG"),
             code(0x0004, {0x00}, "EARLY:  NOP"),
             plain("        .GLOBL EARLY"),
             listed(' ', 0x0005, ' ', {0xC3, 0x00, 0x00}, '"', "        JMP EXT"),
             code(0x0008, {0xC3, 0x0E, 0x00}, "        JMP LATER"),
             code(0x000B, {0x21, 0x34, 0x12}, "        LXI HL,LATE2"),
             code(0x000E, {0xC3, 0x04, 0x00}, "LATER:  JMP EARLY"),
             plain("LATE2 = 1234H"),
             listed(' ', 0x0011, ' ', {0xC3, 0x00, 0x00}, '"', "        JMP A2"),
             listed(' ', 0x0014, ' ', {0xC3, 0x00, 0x00}, '"', "        JMP A1"),
             plain("        .END"),
         },
         std::nullopt,
         "     3 errors."},
    };
}

class Directives : public ::testing::TestWithParam<DirectiveCase> {};

TEST_P(Directives, ListingHexAndCount) {
    const DirectiveCase& c = GetParam();
    auto result = assemble(c.source);
    EXPECT_EQ(bodyLines(result), c.lines);
    if (c.hex) {
        EXPECT_EQ(result.hex, *c.hex);
    }
    if (c.summary != nullptr) {
        EXPECT_TRUE(result.console.ends_with(std::string(c.summary) + "\r\n")) << result.console;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Directives, ::testing::ValuesIn(directiveCases()),
                         [](const ::testing::TestParamInfo<DirectiveCase>& caseInfo) { return caseInfo.param.name; });

// Nothing after the .END line is read: not listed, not assembled, not entered
// in the symbol table.
TEST(EndDirective, LinesAfterEndAreNotRead) {
    auto result = assemble(
        "        NOP\n"
        "        .END 1234H\n"
        "AFTER:  NOP\n"
        "        BADLINE ZZZ\n");
    std::vector<std::string> expected{
        code(0x0000, {0x00}, "        NOP"),
        plain("        .END 1234H"),
    };
    EXPECT_EQ(bodyLines(result), expected);
    EXPECT_EQ(result.hex, "00\r\n");
    EXPECT_TRUE(symbolLines(result).empty());
    EXPECT_TRUE(result.console.ends_with(" No errors.\r\n")) << result.console;
}

TEST(EndDirective, ExternalStartAddressIsFlagged) {
    auto result = assemble(
        "        .GLOBL EXT\n"
        "        .REL\n"
        "START:  NOP\n"
        "        .END EXT+1\n");
    std::vector<std::string> expected{
        plain("        .GLOBL EXT"),
        plain("        .REL"),
        listed(' ', 0x0000, '"', {0x00}, ' ', "START:  NOP"),
        plain("        .END EXT+1", 'X'),
    };
    EXPECT_EQ(bodyLines(result), expected);
    EXPECT_TRUE(result.console.ends_with("     1 errors.\r\n")) << result.console;

    auto relocatable = assemble(
        "        .REL\n"
        "START:  NOP\n"
        "        .END START\n");
    EXPECT_EQ(bodyLines(relocatable).back(), plain("        .END START"));
    EXPECT_TRUE(relocatable.console.ends_with(" No errors.\r\n")) << relocatable.console;
}

}  // namespace
