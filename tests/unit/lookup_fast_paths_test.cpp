// The two hash look-ups and the names that could fool them. The mnemonic
// index answers from one slot and must turn away every other name that lands
// there; the symbol table's memo remembers where a name was found and must
// not hand that place to another name of the same slot. Each test makes the
// hard cases on purpose, with the slot functions the modules give for it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "as85/mnemonics.h"
#include "in_process.h"
#include "support/assemble.h"

namespace {

// The 80 instructions of the 8085 as the processor manual names them, and the
// eight directives of this dialect.
const char* const Instructions =
    "ACI ADC ADD ADI ANA ANI CALL CC CM CMA CMC CMP CNC CNZ CP CPE CPI CPO CZ DAA DAD DCR DCX DI EI HLT IN INR "
    "INX JC JM JMP JNC JNZ JP JPE JPO JZ LDA LDAX LHLD LXI MOV MVI NOP ORA ORI OUT PCHL POP PUSH RAL RAR RC RET "
    "RIM RLC RM RNC RNZ RP RPE RPO RRC RST RZ SBB SBI SHLD SIM SPHL STA STAX STC SUB SUI XCHG XRA XRI XTHL";
const char* const Directives = ".ABS .ASCII .BYTE .END .GLOBL .PAGE .REL .WORD";

std::vector<std::string> words(const char* text) {
    std::istringstream in(text);
    std::vector<std::string> all;
    for (std::string word; in >> word;) all.push_back(word);
    return all;
}

// Scans name as a statement's first token and looks it up as a mnemonic.
OperandFormat mnemonicFormat(const std::string& name) {
    unit::startLine(name);
    return as85::lookupMnemonic().format;
}

class MnemonicIndex : public ::testing::Test {
protected:
    void SetUp() override { unit::resetModules(); }
};

TEST_F(MnemonicIndex, FindsEveryInstructionAndDirectiveInEitherCase) {
    std::vector<std::string> instructions = words(Instructions);
    std::vector<std::string> directives = words(Directives);
    ASSERT_EQ(instructions.size(), 80U);
    for (const std::string& name : instructions) {
        std::string lower = name;
        for (char& c : lower) c = static_cast<char>(c - 'A' + 'a');
        EXPECT_GT(mnemonicFormat(name), 0) << name;
        EXPECT_GT(mnemonicFormat(lower), 0) << lower;
    }
    for (const std::string& name : directives) EXPECT_LT(mnemonicFormat(name), 0) << name;
}

// Every name of one to three characters, and every name one character away
// from a mnemonic, is a symbol: the statement is data. Together they land in
// every slot of the index, so each slot, those that hold a mnemonic above all,
// is asked about names it must turn away.
TEST_F(MnemonicIndex, EveryOtherShortNameInEverySlotIsNoMnemonic) {
    const std::string first = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.$_";
    const std::string next = first + "0123456789";
    std::vector<std::string> mnemonics = words(Instructions);
    for (const std::string& directive : words(Directives)) mnemonics.push_back(directive);
    const std::set<std::string> known(mnemonics.begin(), mnemonics.end());

    std::vector<std::string> names;
    for (char a : first) {
        names.emplace_back(1, a);
        for (char b : next) {
            names.push_back(std::string{a, b});
            for (char c : next) names.push_back(std::string{a, b, c});
        }
    }
    for (const std::string& mnemonic : mnemonics) {
        for (std::size_t i = 0; i < mnemonic.size(); ++i) {
            for (char c : i == 0 ? first : next) {
                std::string near = mnemonic;
                near[i] = c;
                names.push_back(near);
            }
        }
        if (mnemonic.size() < 6) names.push_back(mnemonic + "X");
    }

    std::set<std::size_t> slotsAsked;
    std::size_t wrong = 0;
    for (const std::string& name : names) {
        if (known.count(name) != 0) continue;
        OperandFormat format = mnemonicFormat(name);
        slotsAsked.insert(as85::mnemonicSlot(as85::tokenName));
        if (format != 0 && ++wrong <= 10) ADD_FAILURE() << name << " taken for a mnemonic (format " << format << ")";
    }
    EXPECT_EQ(wrong, 0U);
    EXPECT_EQ(slotsAsked.size(), as85::MnemonicSlotCount);
}

// A whole statement: a name that shares a slot with a mnemonic is assembled
// as a byte list, its value the byte.
TEST(MnemonicIndexInSource, NamesInAMnemonicsSlotAreData) {
    auto run = as85test::assemble(
        "MAIN = 11H\n"
        "START = 22H\n"
        "        MAIN\n"
        "        START\n"
        "        .END\n");
    EXPECT_EQ(run.hex, "1122\r\n");
}

// The symbol table's memo: names of one family share their first eight
// characters, so only the characters after them, and the length, tell them
// apart. Pairs of such names that share a memo slot are searched for, then
// each pair is entered and looked up in turn, so that the memo holds one
// name's place when the other is looked up.
class SymbolMemo : public ::testing::Test {
protected:
    void SetUp() override { unit::resetModules(1); }

    static Word valueOf(const std::string& name) {
        unit::startLine(name);
        symbolta::LookupResult found = symbolta::lookupSymbol(as85::tokenName);
        EXPECT_TRUE(found.defined) << name;
        return found.value;
    }

    static std::size_t slotOf(const std::string& name) {
        unit::startLine(name);
        return symbolta::memoSlot(as85::tokenName);
    }
};

TEST_F(SymbolMemo, NamesSharingTheirFirstEightCharactersAreToldApart) {
    // In the table's order; each one's value is its place.
    const std::vector<std::string> names{"ABCDEFG",   "ABCDEFGH",   "ABCDEFGH0", "ABCDEFGH00",
                                         "ABCDEFGHA", "ABCDEFGHAB", "ABCDEFGHB", "ABCDEFGI"};
    for (std::size_t i : {5u, 1u, 7u, 3u, 0u, 6u, 2u, 4u}) unit::define(names[i], static_cast<Word>(i), false, Absolute);
    ASSERT_EQ(symbolta::symbolCount(), names.size());
    for (Word i = 0; i < names.size(); ++i) {
        const SymbolRecord& record = symbolta::symbolAt(i);
        EXPECT_EQ(std::string(symbolta::nameText(NameRef{record.nameStart, record.nameLength}), record.nameLength),
                  names[i]);
    }
    for (int round = 0; round < 2; ++round) {  // the second round meets the memo's places
        for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(valueOf(names[i]), i) << names[i];
    }
}

TEST_F(SymbolMemo, NamesSharingASlotAreToldApart) {
    // Families of names: a base of eight characters and a tail of up to four
    // digits.
    std::map<std::size_t, std::vector<std::string>> bySlot;
    for (const char* base : {"PRINTBUF", "COUNTER_", "LONGNAME", "$TABLE.X", "BUFFER.1", "_STACK_T", "MESSAGE$", "ZZZZZZZZ"}) {
        std::vector<std::string> family{base};
        for (std::size_t from = 0; family.size() < 11111; ++from) {
            for (char digit = '0'; digit <= '9'; ++digit) family.push_back(family[from] + digit);
        }
        for (const std::string& name : family) bySlot[slotOf(name)].push_back(name);
    }
    // Pairs of one family in one slot: a name and its extension (only the
    // lengths differ in what the key leaves), and any other two.
    std::vector<std::pair<std::string, std::string>> extensions;
    std::vector<std::pair<std::string, std::string>> others;
    for (const auto& [slot, names] : bySlot) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            for (std::size_t j = i + 1; j < names.size(); ++j) {
                const std::string& a = names[i];
                const std::string& b = names[j];
                if (a.compare(0, 8, b, 0, 8) != 0) continue;
                bool extension = a.size() < b.size() ? b.compare(0, a.size(), a) == 0 : a.compare(0, b.size(), b) == 0;
                (extension ? extensions : others).emplace_back(a, b);
            }
        }
    }
    ASSERT_GE(extensions.size(), 10U) << "too few names share a slot for the test to mean anything";
    ASSERT_GE(others.size(), 10U);

    std::size_t wrong = 0;
    for (const auto* pairs : {&extensions, &others}) {
        for (const auto& [a, b] : *pairs) {
            unit::resetModules(1);
            unit::define(a, 0x1111, false, Absolute);
            unit::define(b, 0x2222, false, Absolute);
            for (const std::string& name : {a, b, a, b}) {
                Word expected = name == a ? 0x1111 : 0x2222;
                if (valueOf(name) != expected && ++wrong <= 10) ADD_FAILURE() << name << " found as " << (name == a ? b : a);
            }
        }
    }
    EXPECT_EQ(wrong, 0U);
}

}  // namespace
