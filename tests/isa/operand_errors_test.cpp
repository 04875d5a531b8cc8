// Faulty operands: the letter each one draws, and the bytes that still come
// out, since an instruction always has the length of its format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing_line.h"
#include "support/assemble.h"

using as85test::assemble;
using as85test::bodyLines;
using isatest::code;
using isatest::listed;
using isatest::plain;

namespace {

struct FaultyOperand {
    const char* statement;
    char letter;
    std::vector<int> bytes;
};

// A rejected register or pair stays the current token, so the comma test and
// the next operand meet it again; only the first letter of a line shows.
const FaultyOperand FaultyOperands[] = {
    {"MOV M,M", 'H', {0x76}},
    {"mov m,m", 'H', {0x76}},
    {"RST 8", 'V', {0xC7}},
    {"RST 0FH", 'V', {0xFF}},
    {"RST 100H", 'V', {0xC7}},
    {"RST 107H", 'V', {0xFF}},
    {"MOV A B", ',', {0x78}},
    {"MVI A", ',', {0x3E, 0x00}},
    {"LXI HL 1234H", ',', {0x21, 0x34, 0x12}},
    {"MVI A,", 'Q', {0x3E, 0x00}},
    {"JMP", 'Q', {0xC3, 0x00, 0x00}},
    {"LXI SP,", 'Q', {0x31, 0x00, 0x00}},
    {"PUSH SP", 'D', {0xC5}},
    {"POP SP", 'D', {0xC1}},
    {"PUSH PSW", 'D', {0xC5}},
    {"POP B", 'D', {0xC1}},
    {"DAD AF", 'D', {0x09}},
    {"INX AF", 'D', {0x03}},
    {"DCX AF", 'D', {0x0B}},
    {"LDAX HL", 'D', {0x0A}},
    {"STAX SP", 'D', {0x02}},
    {"STAX AF", 'D', {0x02}},
    {"INX CD", 'D', {0x03}},
    {"PUSH MA", 'D', {0xC5}},
    {"DAD CB", 'D', {0x09}},
    {"INX FS", 'D', {0x03}},
    {"POP", 'D', {0xC1}},
    // AF is left in place: the comma is missing before it, it is read as an
    // undefined symbol for the word, and the ",1" left over is extra text.
    {"LXI AF,1", 'D', {0x01, 0x00, 0x00}},
    {"INR X", 'R', {0x04}},
    {"INR BC", 'R', {0x04}},
    {"DCR", 'R', {0x05}},
    {"ADD 7", 'R', {0x80}},
    {"CMP SP", 'R', {0xB8}},
    {"MOV A,7", 'R', {0x78}},
    {"MOV X,A", 'R', {0x40}},
    {"MVI PSW,12H", 'R', {0x06, 0x00}},
    {"MVI A,100H", 'V', {0x3E, 0x00}},
    {"ADI -1", 'V', {0xC6, 0xFF}},
    {"OUT 100H", 'V', {0xD3, 0x00}},
    {"IN 1FFH", 'V', {0xDB, 0xFF}},
    {"NOP A", 'T', {0x00}},
    {"MOV A,B,C", 'T', {0x78}},
    {"JMP 1234H 5", 'T', {0xC3, 0x34, 0x12}},
};

TEST(FaultyOperands, EachDrawsItsLetterAndKeepsTheInstructionLength) {
    std::string source;
    std::vector<std::string> expected;
    int address = 0;
    for (const FaultyOperand& faulty : FaultyOperands) {
        std::string line = std::string("        ") + faulty.statement;
        source += line + "\n";
        expected.push_back(listed(faulty.letter, address, ' ', faulty.bytes, ' ', line));
        address += static_cast<int>(faulty.bytes.size());
    }
    source += "        .END\n";
    expected.push_back(plain("        .END"));

    auto result = assemble(source);
    std::vector<std::string> body = bodyLines(result);
    ASSERT_EQ(body.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(body[i], expected[i]) << "line " << i + 1;
    std::string count = std::to_string(std::size(FaultyOperands));
    EXPECT_TRUE(result.console.ends_with(std::string(6 - count.size(), ' ') + count + " errors.\r\n"))
        << result.console;
}

// An 8-bit operand must be absolute: a relocatable or external one draws 'V'
// and goes out as a plain byte. A 16-bit operand keeps its kind, which marks
// the line in column 16, in either section.
TEST(OperandKinds, ByteOperandsAreAbsoluteWordOperandsCarryTheirKind) {
    auto result = assemble(
        "        .GLOBL EXT\n"
        "        .REL\n"
        "        LXI BC,0\n"
        "RL:     MVI A,RL\n"
        "        ADI EXT\n"
        "        IN RL+5\n"
        "        JMP RL\n"
        "        LXI HL,EXT+3\n"
        "        CALL RL+2\n"
        "        LDA 1234H\n"
        "        .ABS\n"
        "        JMP EXT\n"
        "        SHLD RL\n"
        "        MVI B,RL\n"
        "        CPI EXT+1\n"
        "        STA 4321H\n"
        "        .END\n");
    std::vector<std::string> expected{
        plain("        .GLOBL EXT"),
        plain("        .REL"),
        listed(' ', 0x0000, '"', {0x01, 0x00, 0x00}, ' ', "        LXI BC,0"),
        listed('V', 0x0003, '"', {0x3E, 0x03}, ' ', "RL:     MVI A,RL"),
        listed('V', 0x0005, '"', {0xC6, 0x00}, ' ', "        ADI EXT"),
        listed('V', 0x0007, '"', {0xDB, 0x08}, ' ', "        IN RL+5"),
        listed(' ', 0x0009, '"', {0xC3, 0x03, 0x00}, '"', "        JMP RL"),
        listed(' ', 0x000C, '"', {0x21, 0x03, 0x00}, '"', "        LXI HL,EXT+3"),
        listed(' ', 0x000F, '"', {0xCD, 0x05, 0x00}, '"', "        CALL RL+2"),
        listed(' ', 0x0012, '"', {0x3A, 0x34, 0x12}, ' ', "        LDA 1234H"),
        plain("        .ABS"),
        listed(' ', 0x0000, ' ', {0xC3, 0x00, 0x00}, '"', "        JMP EXT"),
        listed(' ', 0x0003, ' ', {0x22, 0x03, 0x00}, '"', "        SHLD RL"),
        listed('V', 0x0006, ' ', {0x06, 0x03}, ' ', "        MVI B,RL"),
        listed('V', 0x0008, ' ', {0xFE, 0x01}, ' ', "        CPI EXT+1"),
        code(0x000A, {0x32, 0x21, 0x43}, "        STA 4321H"),
        plain("        .END"),
    };
    EXPECT_EQ(bodyLines(result), expected);
    EXPECT_TRUE(result.console.ends_with("     5 errors.\r\n")) << result.console;
}

}  // namespace
