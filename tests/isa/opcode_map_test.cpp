// Every documented 8085 instruction, assembled from the processor's opcode map
// and compared byte for byte in the listing and in the hex file. The map is
// written in the manufacturer's notation (pairs named by their first register,
// PSW for the accumulator and flags) and translated into this dialect's
// operands here, so it shares nothing with the assembler's own table.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "listing_line.h"
#include "support/assemble.h"

using as85test::assemble;
using as85test::bodyLines;
using isatest::code;
using isatest::hexFile;
using isatest::hexNumber;
using isatest::listed;
using isatest::plain;

namespace {

// Indexed by opcode. d8 is an immediate byte or port, d16 an immediate word,
// a16 an address; nullptr marks the ten opcodes the 8085 leaves undocumented.
// clang-format off
constexpr const char* OpcodeMap[256] = {
    // x0          x1           x2           x3          x4           x5           x6           x7
    // x8          x9           xA           xB          xC           xD           xE           xF
    "NOP",       "LXI B,d16", "STAX B",    "INX B",    "INR B",     "DCR B",     "MVI B,d8",  "RLC",        // 00
    nullptr,     "DAD B",     "LDAX B",    "DCX B",    "INR C",     "DCR C",     "MVI C,d8",  "RRC",        // 08
    nullptr,     "LXI D,d16", "STAX D",    "INX D",    "INR D",     "DCR D",     "MVI D,d8",  "RAL",        // 10
    nullptr,     "DAD D",     "LDAX D",    "DCX D",    "INR E",     "DCR E",     "MVI E,d8",  "RAR",        // 18
    "RIM",       "LXI H,d16", "SHLD a16",  "INX H",    "INR H",     "DCR H",     "MVI H,d8",  "DAA",        // 20
    nullptr,     "DAD H",     "LHLD a16",  "DCX H",    "INR L",     "DCR L",     "MVI L,d8",  "CMA",        // 28
    "SIM",       "LXI SP,d16","STA a16",   "INX SP",   "INR M",     "DCR M",     "MVI M,d8",  "STC",        // 30
    nullptr,     "DAD SP",    "LDA a16",   "DCX SP",   "INR A",     "DCR A",     "MVI A,d8",  "CMC",        // 38
    "MOV B,B",   "MOV B,C",   "MOV B,D",   "MOV B,E",  "MOV B,H",   "MOV B,L",   "MOV B,M",   "MOV B,A",    // 40
    "MOV C,B",   "MOV C,C",   "MOV C,D",   "MOV C,E",  "MOV C,H",   "MOV C,L",   "MOV C,M",   "MOV C,A",    // 48
    "MOV D,B",   "MOV D,C",   "MOV D,D",   "MOV D,E",  "MOV D,H",   "MOV D,L",   "MOV D,M",   "MOV D,A",    // 50
    "MOV E,B",   "MOV E,C",   "MOV E,D",   "MOV E,E",  "MOV E,H",   "MOV E,L",   "MOV E,M",   "MOV E,A",    // 58
    "MOV H,B",   "MOV H,C",   "MOV H,D",   "MOV H,E",  "MOV H,H",   "MOV H,L",   "MOV H,M",   "MOV H,A",    // 60
    "MOV L,B",   "MOV L,C",   "MOV L,D",   "MOV L,E",  "MOV L,H",   "MOV L,L",   "MOV L,M",   "MOV L,A",    // 68
    "MOV M,B",   "MOV M,C",   "MOV M,D",   "MOV M,E",  "MOV M,H",   "MOV M,L",   "HLT",       "MOV M,A",    // 70
    "MOV A,B",   "MOV A,C",   "MOV A,D",   "MOV A,E",  "MOV A,H",   "MOV A,L",   "MOV A,M",   "MOV A,A",    // 78
    "ADD B",     "ADD C",     "ADD D",     "ADD E",    "ADD H",     "ADD L",     "ADD M",     "ADD A",      // 80
    "ADC B",     "ADC C",     "ADC D",     "ADC E",    "ADC H",     "ADC L",     "ADC M",     "ADC A",      // 88
    "SUB B",     "SUB C",     "SUB D",     "SUB E",    "SUB H",     "SUB L",     "SUB M",     "SUB A",      // 90
    "SBB B",     "SBB C",     "SBB D",     "SBB E",    "SBB H",     "SBB L",     "SBB M",     "SBB A",      // 98
    "ANA B",     "ANA C",     "ANA D",     "ANA E",    "ANA H",     "ANA L",     "ANA M",     "ANA A",      // A0
    "XRA B",     "XRA C",     "XRA D",     "XRA E",    "XRA H",     "XRA L",     "XRA M",     "XRA A",      // A8
    "ORA B",     "ORA C",     "ORA D",     "ORA E",    "ORA H",     "ORA L",     "ORA M",     "ORA A",      // B0
    "CMP B",     "CMP C",     "CMP D",     "CMP E",    "CMP H",     "CMP L",     "CMP M",     "CMP A",      // B8
    "RNZ",       "POP B",     "JNZ a16",   "JMP a16",  "CNZ a16",   "PUSH B",    "ADI d8",    "RST 0",      // C0
    "RZ",        "RET",       "JZ a16",    nullptr,    "CZ a16",    "CALL a16",  "ACI d8",    "RST 1",      // C8
    "RNC",       "POP D",     "JNC a16",   "OUT d8",   "CNC a16",   "PUSH D",    "SUI d8",    "RST 2",      // D0
    "RC",        nullptr,     "JC a16",    "IN d8",    "CC a16",    nullptr,     "SBI d8",    "RST 3",      // D8
    "RPO",       "POP H",     "JPO a16",   "XTHL",     "CPO a16",   "PUSH H",    "ANI d8",    "RST 4",      // E0
    "RPE",       "PCHL",      "JPE a16",   "XCHG",     "CPE a16",   nullptr,     "XRI d8",    "RST 5",      // E8
    "RP",        "POP PSW",   "JP a16",    "DI",       "CP a16",    "PUSH PSW",  "ORI d8",    "RST 6",      // F0
    "RM",        "SPHL",      "JM a16",    "EI",       "CM a16",    nullptr,     "CPI d8",    "RST 7",      // F8
};
// clang-format on

constexpr int documentedOpcodes() {
    int count = 0;
    for (const char* entry : OpcodeMap) count += entry != nullptr;
    return count;
}
static_assert(documentedOpcodes() == 246, "the 8085 documents 246 of the 256 opcodes");

// The instructions whose register operand names a pair.
bool takesPair(std::string_view mnemonic) {
    for (std::string_view name : {"LXI", "STAX", "INX", "DAD", "LDAX", "DCX", "POP", "PUSH"})
        if (mnemonic == name) return true;
    return false;
}

// The manufacturer's pair names in this dialect's spelling.
std::string pairName(std::string_view reference) {
    if (reference == "B") return "BC";
    if (reference == "D") return "DE";
    if (reference == "H") return "HL";
    if (reference == "PSW") return "AF";
    return std::string(reference);  // SP
}

// Operand values that differ per opcode and have two distinct bytes, so a
// byte taken from the wrong place or in the wrong order shows.
int immediateByte(int opcode) { return opcode ^ 0xA5; }
int immediateWord(int opcode) { return ((opcode ^ 0x3C) << 8) | (opcode ^ 0xC3); }

struct Instruction {
    std::string source;      // the statement in this dialect, upper case
    std::vector<int> bytes;  // what the processor expects
};

Instruction translate(int opcode) {
    std::string_view entry = OpcodeMap[opcode];
    std::string_view mnemonic = entry.substr(0, entry.find(' '));
    Instruction result{std::string(mnemonic), {opcode}};
    if (mnemonic.size() == entry.size()) return result;

    std::string_view operands = entry.substr(mnemonic.size() + 1);
    result.source += ' ';
    bool first = true;
    while (!operands.empty()) {
        std::size_t comma = operands.find(',');
        std::string_view operand = operands.substr(0, comma);
        if (!first) result.source += ',';
        if (operand == "d8") {
            result.source += hexNumber(immediateByte(opcode));
            result.bytes.push_back(immediateByte(opcode));
        } else if (operand == "d16" || operand == "a16") {
            int word = immediateWord(opcode);
            result.source += hexNumber(word);
            result.bytes.push_back(word & 0xFF);
            result.bytes.push_back(word >> 8);
        } else {
            result.source += first && takesPair(mnemonic) ? pairName(operand) : std::string(operand);
        }
        first = false;
        operands = comma == std::string_view::npos ? std::string_view() : operands.substr(comma + 1);
    }
    return result;
}

enum class Spelling { Upper, Lower, Mixed };

// Changes the case of mnemonics and register names; numbers keep theirs,
// since a lower-case h after a number is not its suffix.
std::string spell(const std::string& source, Spelling spelling) {
    std::string result = source;
    bool inNumber = false;
    int letterInWord = 0;
    for (char& c : result) {
        if (c == ' ' || c == ',') {
            inNumber = false;
            letterInWord = 0;
            continue;
        }
        if (letterInWord == 0 && std::isdigit(static_cast<unsigned char>(c))) inNumber = true;
        if (!inNumber && std::isalpha(static_cast<unsigned char>(c))) {
            bool lower = spelling == Spelling::Lower || (spelling == Spelling::Mixed && letterInWord % 2 == 1);
            if (lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        ++letterInWord;
    }
    return result;
}

struct MapRun {
    const char* name;
    const char* sectionDirective;
    char sectionMark;
    Spelling spelling;
};

class OpcodeMapTest : public testing::TestWithParam<MapRun> {};

TEST_P(OpcodeMapTest, EveryDocumentedOpcodeAssemblesToItsBytes) {
    const MapRun& run = GetParam();
    std::string source = std::string("        ") + run.sectionDirective + "\n";
    std::vector<std::string> expected{plain(std::string("        ") + run.sectionDirective)};
    std::vector<int> stream;
    int address = 0;
    for (int opcode = 0; opcode < 256; ++opcode) {
        if (OpcodeMap[opcode] == nullptr) continue;
        Instruction instruction = translate(opcode);
        std::string line = "        " + spell(instruction.source, run.spelling);
        source += line + "\n";
        expected.push_back(listed(' ', address, run.sectionMark, instruction.bytes, ' ', line));
        stream.insert(stream.end(), instruction.bytes.begin(), instruction.bytes.end());
        address += static_cast<int>(instruction.bytes.size());
    }
    source += "        .END\n";
    expected.push_back(plain("        .END"));

    auto result = assemble(source);
    ASSERT_EQ(result.status, 0);
    std::vector<std::string> body = bodyLines(result);
    ASSERT_EQ(body.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(body[i], expected[i]);
    EXPECT_EQ(result.hex, hexFile(stream));
    EXPECT_TRUE(result.console.ends_with(" No errors.\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Sections, OpcodeMapTest,
                         testing::Values(MapRun{"AbsoluteUpperCase", ".ABS", ' ', Spelling::Upper},
                                         MapRun{"RelocatableLowerCase", ".rel", '"', Spelling::Lower},
                                         MapRun{"AbsoluteMixedCase", ".Abs", ' ', Spelling::Mixed}),
                         [](const testing::TestParamInfo<MapRun>& run) { return std::string(run.param.name); });

// "." is the location counter when the operand is evaluated: after the
// opcode for every instruction with an operand byte, but before anything is
// emitted for RST, whose number is read first.
TEST(LocationCounterOperand, DotIsTheAddressAfterTheOpcodeExceptForRst) {
    auto result = assemble(
        "        NOP\n"
        "        NOP\n"
        "        RST .\n"
        "        JMP .\n"
        "        LXI SP,.\n"
        "        MVI B,.\n"
        "        ADI .-1\n"
        "        CALL .+10H\n"
        "        .REL\n"
        "        JMP .\n"
        "        .END\n");
    std::vector<std::string> expected{
        code(0x0000, {0x00}, "        NOP"),
        code(0x0001, {0x00}, "        NOP"),
        code(0x0002, {0xD7}, "        RST ."),
        code(0x0003, {0xC3, 0x04, 0x00}, "        JMP ."),
        code(0x0006, {0x31, 0x07, 0x00}, "        LXI SP,."),
        code(0x0009, {0x06, 0x0A}, "        MVI B,."),
        code(0x000B, {0xC6, 0x0B}, "        ADI .-1"),
        code(0x000D, {0xCD, 0x1E, 0x00}, "        CALL .+10H"),
        plain("        .REL"),
        listed(' ', 0x0000, '"', {0xC3, 0x01, 0x00}, '"', "        JMP ."),
        plain("        .END"),
    };
    EXPECT_EQ(bodyLines(result), expected);
}

// The lookup compares whole names of at most six characters: a mnemonic with
// a letter more, or a longer name that begins with a directive, is a symbol,
// and the statement becomes a byte list.
TEST(MnemonicLookup, LongerNamesAreSymbolsNotMnemonics) {
    auto result = assemble(
        "XTHLA = 5AH\n"
        "        XTHLA\n"
        "        .GLOBLX\n"
        "        .ASCIIZ\n"
        "        MOVE\n"
        "        xthl\n"
        "        .abs\n"
        "        .END\n");
    std::vector<std::string> expected{
        plain("XTHLA = 5AH"),
        code(0x0000, {0x5A}, "        XTHLA"),
        listed('U', 0x0001, ' ', {0x00}, ' ', "        .GLOBLX"),
        listed('U', 0x0002, ' ', {0x00}, ' ', "        .ASCIIZ"),
        listed('U', 0x0003, ' ', {0x00}, ' ', "        MOVE"),
        code(0x0004, {0xE3}, "        xthl"),
        plain("        .abs"),
        plain("        .END"),
    };
    EXPECT_EQ(bodyLines(result), expected);
}

}  // namespace
