// The hover text of mnemonics and directives: the numbers in each row are
// the 8085's and the 8080's from their manuals' instruction tables, and must
// come out of the opcode table the simulator runs by.
#include "sim/descriptions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sim/opcodes.h"

namespace {

struct HoverCase {
    const char* word;
    const char* line;  // a line the hover must contain
};

TEST(Descriptions, HoverShowsFormsBytesStatesAndFlags) {
    const HoverCase cases[] = {
        {"MOV", "| `MOV r,r` | 1 | 4 | 5 |"},  // 8080: MOV r,r takes 5
        {"mov", "| `MOV r,M` | 1 | 7 | 7 |"},
        {"Mov", "| `MOV M,r` | 1 | 7 | 7 |"},
        {"MVI", "| `MVI M,byte` | 2 | 10 | 10 |"},
        {"LXI", "| `LXI rp,word` | 3 | 10 | 10 |"},
        {"CNZ", "| `CNZ address` | 3 | 9/18 | 11/17 |"},
        {"CNZ", "T-states: not taken/taken."},
        {"JZ", "| `JZ address` | 3 | 7/10 | 10 |"},  // 8080: 10 either way
        {"RC", "| `RC` | 1 | 6/12 | 5/11 |"},
        {"CALL", "| `CALL address` | 3 | 18 | 17 |"},
        {"PUSH", "| `PUSH rp` | 1 | 12 | 11 |"},
        {"POP", "POP AF: all, from the stack"},
        {"XTHL", "| `XTHL` | 1 | 16 | 18 |"},
        {"HLT", "| `HLT` | 1 | 5 | 7 |"},
        {"INX", "| `INX rp` | 1 | 6 | 5 |"},
        {"RST", "| `RST 0-7` | 1 | 12 | 11 |"},
        {"RIM", "| `RIM` | 1 | 4 | none (runs as NOP) |"},
        {"SIM", "none (runs as NOP)"},
        {"INR", "Flags: Z, S, P, AC (CY unchanged)"},
        {"DAD", "Flags: CY"},
        {"ADD", "Flags: Z, S, P, CY, AC"},
        {"XRA", "Flags: Z, S, P; CY and AC cleared"},
        {"ANI", "AC set (8080: the OR of bit 3"},
        {"MOV", "Flags: none"},
        {"MOV", "**MOV**: Copy the second operand into the first."},
        {".ascii", "**.ASCII** `/text/`"},
        {".END", "later lines are not read"},
    };
    for (const HoverCase& c : cases) {
        std::string hover = sim::describeWord(c.word);
        EXPECT_NE(hover.find(c.line), std::string::npos) << c.word << " lacks " << c.line << " in:\n" << hover;
    }
    // A conditional-free instruction says nothing of taken and not taken.
    EXPECT_EQ(sim::describeWord("MOV").find("not taken"), std::string::npos);
}

// For a user of the 8080 its column comes first; the rows are the same.
TEST(Descriptions, TheChosenModelsStatesComeFirst) {
    const HoverCase cases[] = {
        {"MOV", "| Form | Bytes | 8080 T-states | 8085 T-states |"},
        {"MOV", "| `MOV r,r` | 1 | 5 | 4 |"},
        {"CNZ", "| `CNZ address` | 3 | 11/17 | 9/18 |"},
        {"XTHL", "| `XTHL` | 1 | 18 | 16 |"},
        {"RIM", "| `RIM` | 1 | none (runs as NOP) | 4 |"},
    };
    for (const HoverCase& c : cases) {
        std::string hover = sim::describeWord(c.word, sim::Model::I8080);
        EXPECT_NE(hover.find(c.line), std::string::npos) << c.word << " lacks " << c.line << " in:\n" << hover;
    }
    EXPECT_NE(sim::describeWord("MOV").find("| Form | Bytes | 8085 T-states | 8080 T-states |"), std::string::npos);
}

// The 8080's instruction set is the 8085's less RIM (20H) and SIM (30H),
// whose codes the 8080 runs as NOP.
TEST(Descriptions, OnlyRimAndSimAreMissingOnThe8080) {
    std::size_t count = 0;
    const sim::MnemonicDescription* entries = sim::mnemonicDescriptions(count);
    std::set<std::string> missing;
    for (std::size_t i = 0; i < count; ++i) {
        if (!sim::missingOn8080(entries[i].mnemonic).empty()) missing.insert(entries[i].mnemonic);
    }
    EXPECT_EQ(missing, (std::set<std::string>{"RIM", "SIM"}));
    EXPECT_EQ(sim::missingOn8080("rim"), "RIM is an 8085 instruction: the 8080 has none at its code 20H and runs it as NOP");
    EXPECT_EQ(sim::missingOn8080("SIM"), "SIM is an 8085 instruction: the 8080 has none at its code 30H and runs it as NOP");
    for (const char* word : {"", "ARHL", ".END", "B"}) EXPECT_EQ(sim::missingOn8080(word), "") << word;
}

TEST(Descriptions, OnlyMnemonicsAndDirectivesAreDescribed) {
    for (const char* word : {"", "FOO", "MO", "MOVE", "ARHL", "DSUB", ".ORG", "END", "B", "HL"}) {
        EXPECT_EQ(sim::describeWord(word), "") << word;
    }
}

// The descriptions name each documented mnemonic of the opcode table once,
// and nothing else.
TEST(Descriptions, EveryDocumentedMnemonicOnce) {
    std::set<std::string> documented;
    for (const sim::OpcodeRow& row : sim::OpcodeTable) {
        if (row.documentation == sim::Doc) documented.insert(row.mnemonic);
    }
    std::size_t count = 0;
    const sim::MnemonicDescription* entries = sim::mnemonicDescriptions(count);
    std::set<std::string> described;
    for (std::size_t i = 0; i < count; ++i) EXPECT_TRUE(described.insert(entries[i].mnemonic).second) << entries[i].mnemonic;
    EXPECT_EQ(described, documented);
    EXPECT_EQ(described.size(), 80U);
    std::size_t directives = 0;
    sim::directiveDescriptions(directives);
    EXPECT_EQ(directives, 8U);
}

}  // namespace
