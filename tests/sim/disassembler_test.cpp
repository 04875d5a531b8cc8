// The disassembler writes this assembler's dialect: every opcode's text,
// assembled again in-process, gives back the bytes it was read from, on both
// models. And a few texts spelled out, for the forms a reader sees.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "sim/disassembler.h"
#include "sim/opcodes.h"
#include "support/assemble.h"

namespace {

// The hex file is the bytes as hex digit pairs, lines ended by CR LF.
std::vector<sim::Byte> hexBytes(const std::string& hex) {
    std::vector<sim::Byte> bytes;
    std::string digits;
    for (char c : hex) {
        if (c != '\r' && c != '\n') digits += c;
    }
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) bytes.push_back(static_cast<sim::Byte>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return bytes;
}

void roundTrip(sim::Model model) {
    std::string source = "        .ABS\n";
    std::vector<sim::Byte> expected;
    std::vector<std::string> texts;
    for (int op = 0; op < 256; ++op) {
        // Operand bytes that differ per opcode, with letters and digits
        // first, so that a lost leading 0 or a swapped order shows.
        const std::array<sim::Byte, 3> bytes = {static_cast<sim::Byte>(op), static_cast<sim::Byte>(op ^ 0xA5),
                                                static_cast<sim::Byte>(op ^ 0x3C)};
        const sim::Disassembly d = sim::disassemble(model, bytes);
        source += "        " + d.text + "\n";
        texts.push_back(d.text);
        expected.insert(expected.end(), bytes.begin(), bytes.begin() + d.length);
    }
    source += "        .END\n";
    const as85test::Assembly result = as85test::assemble(source);
    ASSERT_EQ(result.status, 0) << result.console;
    EXPECT_TRUE(result.console.ends_with(" No errors.\r\n")) << result.console;
    const std::vector<sim::Byte> assembled = hexBytes(result.hex);
    ASSERT_EQ(assembled.size(), expected.size());
    // Report the first instruction whose bytes differ.
    std::size_t at = 0;
    for (int op = 0; op < 256; ++op) {
        const sim::Byte length = sim::instructionLength(model, static_cast<sim::Byte>(op));
        for (sim::Byte i = 0; i < length; ++i) {
            ASSERT_EQ(assembled[at + i], expected[at + i]) << texts[static_cast<std::size_t>(op)];
        }
        at += length;
    }
}

TEST(Disassembler, EveryOpcodeAssemblesBackToItsBytesOnThe8085) { roundTrip(sim::Model::I8085); }
TEST(Disassembler, EveryOpcodeAssemblesBackToItsBytesOnThe8080) { roundTrip(sim::Model::I8080); }

TEST(Disassembler, TextsInTheDialect) {
    struct Case {
        sim::Model model;
        std::array<sim::Byte, 3> bytes;
        const char* text;
        int length;
    };
    const sim::Model I8085 = sim::Model::I8085, I8080 = sim::Model::I8080;
    const Case cases[] = {
        {I8085, {0x3E, 0xF6, 0x00}, "MVI A,0F6H", 2},
        {I8085, {0x36, 0x09, 0x00}, "MVI M,09H", 2},
        {I8085, {0x31, 0x00, 0xC0}, "LXI SP,0C000H", 3},
        {I8085, {0xC3, 0x00, 0x20}, "JMP 2000H", 3},
        {I8085, {0xF5, 0x00, 0x00}, "PUSH AF", 1},
        {I8085, {0xEB, 0x00, 0x00}, "XCHG", 1},
        {I8085, {0xFF, 0x00, 0x00}, "RST 7", 1},
        {I8085, {0x77, 0x00, 0x00}, "MOV M,A", 1},
        {I8085, {0xDB, 0xFE, 0x00}, "IN 0FEH", 2},
        {I8085, {0x39, 0x00, 0x00}, "DAD SP", 1},
        {I8085, {0x20, 0x00, 0x00}, "RIM", 1},
        {I8085, {0x08, 0x00, 0x00}, ".BYTE 08H ; DSUB", 1},
        {I8085, {0x28, 0x05, 0x00}, ".BYTE 28H,05H ; LDHI 05H", 2},
        {I8085, {0xDD, 0x34, 0x12}, ".BYTE 0DDH,34H,12H ; JNK 1234H", 3},
        {I8080, {0xCB, 0x00, 0x20}, ".BYTE 0CBH,00H,20H ; JMP 2000H", 3},
        {I8080, {0x20, 0x00, 0x00}, ".BYTE 20H ; NOP", 1},
        {I8080, {0xED, 0x00, 0x30}, ".BYTE 0EDH,00H,30H ; CALL 3000H", 3},
        {I8080, {0xD9, 0x00, 0x00}, ".BYTE 0D9H ; RET", 1},
        {I8080, {0x3E, 0x0A, 0x00}, "MVI A,0AH", 2},
    };
    for (const Case& t : cases) {
        const sim::Disassembly d = sim::disassemble(t.model, t.bytes);
        EXPECT_EQ(d.text, t.text);
        EXPECT_EQ(d.length, t.length) << t.text;
    }

    // At an address of a machine, reading across the end of memory.
    sim::Machine m;
    m.poke(0xFFFF, 0xC3);
    m.poke(0x0000, 0x34);
    m.poke(0x0001, 0x12);
    EXPECT_EQ(sim::disassembleAt(m, 0xFFFF).text, "JMP 1234H");
}

}  // namespace
