// The name pool and the symbol table: order, case folding, the redefinition
// rules, and what happens at the two capacities (4096 symbols, 32768
// characters).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "in_process.h"
#include "support/assemble.h"

namespace {

using symbolta::LookupResult;
using Lines = std::vector<std::string>;

// Each test starts from resetModules(1), after which the table and pool are empty: the first name
// entered takes position 0 and pool position 0. The helpers read the table back through symbolta,
// one position at a time, from 0 to symbolCount() - 1.
class SymbolTable : public ::testing::Test {
protected:
    void SetUp() override { unit::resetModules(1); }

    // Captures the name as the scanner does and looks it up.
    static LookupResult lookup(std::string_view name) {
        // Putting the name on a line sets as85::tokenName the way the scanner would, so
        // lookupSymbol sees a real capture. It finds a stored name or enters a new one, unless the
        // table or pool is full.
        unit::startLine(name);
        return symbolta::lookupSymbol(as85::tokenName);
    }

    // Names lie back to back in the pool with nothing between them: the eight names in the first
    // test take exactly 17 characters. So the record's length, not a terminator, bounds the copy.
    static std::string storedName(Word position) {
        const SymbolRecord& record = symbolta::symbolAt(position);
        return std::string(symbolta::nameText(NameRef{record.nameStart, record.nameLength}), record.nameLength);
    }

    static std::vector<std::string> storedNames() {
        std::vector<std::string> names;
        for (Word i = 0; i < symbolta::symbolCount(); ++i) names.push_back(storedName(i));
        return names;
    }

    static std::vector<SymbolRecord> records() {
        std::vector<SymbolRecord> all;
        for (Word i = 0; i < symbolta::symbolCount(); ++i) all.push_back(symbolta::symbolAt(i));
        return all;
    }
};

// Compares all six fields, position by position. Records that differ only in position order count
// as different.
bool sameRecords(const std::vector<SymbolRecord>& a, const std::vector<SymbolRecord>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].nameStart != b[i].nameStart || a[i].nameLength != b[i].nameLength || a[i].defined != b[i].defined ||
            a[i].assigned != b[i].assigned || a[i].kind != b[i].kind || a[i].value != b[i].value) {
            return false;
        }
    }
    return true;
}

TEST_F(SymbolTable, KeepsNamesInCharacterCodeOrder) {
    // The first name goes to position 0, one greater than all to the end.
    EXPECT_EQ(lookup("X9").position, 0);
    // '_' has a higher character code than '9', so X_ goes after X9.
    EXPECT_EQ(lookup("X_").position, 1);
    // AC is below both X names, so it takes position 0 and moves them to 1 and 2.
    EXPECT_EQ(lookup("AC").position, 0);
    // 'A' lies between '9' and '_', so XA lands between X9 and X_, at position 2.
    EXPECT_EQ(lookup("XA").position, 2);
    lookup("$X");
    lookup("ABC");
    lookup(".X");
    // $ (0x24) and . (0x2E) sort before letters and hold positions 0 and 1. AB is a prefix of ABC,
    // so it comes first.
    EXPECT_EQ(lookup("AB").position, 2);
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"$X", ".X", "AB", "ABC", "AC", "X9", "XA", "X_"}));
    // $X, .X, AB, AC, X9, XA and X_ take two characters each and ABC three: 7 * 2 + 3 = 17.
    EXPECT_EQ(symbolta::poolFill(), 17u);
    // Found again, at the place the order gives it.
    LookupResult found = lookup("ABC");
    EXPECT_TRUE(found.inTable);
    EXPECT_EQ(found.position, 3);
    // Looking up ABC again found it and added nothing.
    EXPECT_EQ(symbolta::symbolCount(), 8);
}

TEST_F(SymbolTable, StaysSortedWhateverTheOrderOfEntry) {
    std::vector<std::string> names;
    unsigned seed = 7;
    for (int i = 0; i < 500; ++i) {
        // A fixed seed and a linear congruential step give the same 500 names on every run.
        seed = seed * 1103515245u + 12345u;
        std::string name(1 + (seed >> 8) % 4, 'A');
        for (char& c : name) {
            seed = seed * 1103515245u + 12345u;
            c = "$.09AZ_"[(seed >> 16) % 7];
        }
        // The character set includes '0' and '9', so a leading digit is replaced, keeping every
        // name a valid symbol.
        if (name[0] >= '0' && name[0] <= '9') name[0] = 'Q';
        names.push_back(name);
        lookup(name);
    }
    std::vector<std::string> stored = storedNames();
    // Strictly increasing neighbours show both that the table is sorted and that no name is stored
    // twice.
    for (std::size_t i = 1; i < stored.size(); ++i) EXPECT_LT(stored[i - 1], stored[i]);
    for (const std::string& name : names) {
        LookupResult found = lookup(name);
        EXPECT_TRUE(found.inTable);
        EXPECT_EQ(storedName(found.position), name);
    }
    // Repeated random names are entered once, so the count equals the number of distinct names,
    // not 500.
    EXPECT_EQ(symbolta::symbolCount(), stored.size());
}

TEST_F(SymbolTable, NamesAreCaseBlindAndStoredOnce) {
    lookup("loop");
    unsigned fill = symbolta::poolFill();
    LookupResult again = lookup("Loop");
    EXPECT_TRUE(again.inTable);
    // The found name now refers to the stored characters, not the capture.
    EXPECT_EQ(as85::tokenName.start, 0);
    lookup("LOOP");
    // The name is stored in upper case, even though its first entry was lower case.
    EXPECT_EQ(storedNames(), (std::vector<std::string>{"LOOP"}));
    // Later captures of a known name leave the pool as it was.
    EXPECT_EQ(symbolta::poolFill(), fill);
}

TEST_F(SymbolTable, NameQueries) {
    unit::startLine("H");
    EXPECT_TRUE(symbolta::nameEquals(as85::tokenName, "H"));
    EXPECT_FALSE(symbolta::nameEquals(as85::tokenName, "L"));
    EXPECT_FALSE(symbolta::nameEquals(as85::tokenName, "HL"));
    EXPECT_FALSE(symbolta::isDotName(as85::tokenName));
    unit::startLine("hl");
    // The comparison ignores case but needs equal lengths, so hl matches HL and not H.
    EXPECT_FALSE(symbolta::nameEquals(as85::tokenName, "H"));
    EXPECT_TRUE(symbolta::nameEquals(as85::tokenName, "HL"));
    unit::startLine(".");
    // Only the single dot counts; two dots do not.
    EXPECT_TRUE(symbolta::isDotName(as85::tokenName));
    unit::startLine("..");
    EXPECT_FALSE(symbolta::isDotName(as85::tokenName));

    unit::startLine("mvi");
    char dest[4];
    std::memset(dest, 'x', sizeof dest);
    // The 'x' fill shows that copyName writes the upper-case name and its terminator into the four
    // bytes.
    EXPECT_EQ(symbolta::copyName(as85::tokenName, dest, sizeof dest), 3);
    EXPECT_STREQ(dest, "MVI");
    unit::startLine("ABCDEFGH");
    // The full length, 8, is returned even though only the first four characters fit in dest.
    EXPECT_EQ(symbolta::copyName(as85::tokenName, dest, sizeof dest), 8);
    EXPECT_EQ(std::string(dest, 4), "ABCD");
}

// How a stored symbol meets a second definition.
TEST_F(SymbolTable, RedefinitionRules) {
    // None leaves X absent. Use only looks it up. Label and Assign define it with assigned false
    // or true. Globl defines it as External, assigned, with value 0.
    enum Step { None, Use, Label, Assign, Globl };
    struct Definition {
        Step step;
        Word value = 0;
        RelocKind kind = Absolute;
    };
    struct Case {
        const char* what;
        Definition first;
        bool firstPassOver;
        Definition second;
        char letter;
        SymbolRecord after;  // name fields unused
    };
    // Letter ' ' means no error. For example, a second assignment takes value 6 but keeps kind
    // Absolute. Once pass 1 is over, a label after .GLOBL draws 'M' and leaves X External, while
    // an assignment sets value 3 and keeps it External.
    const Case cases[] = {
        {"new name, label", {None}, false, {Label, 0x10, Relocatable}, ' ', {0, 0, true, false, Relocatable, 0x10}},
        {"used, then assigned", {Use}, false, {Assign, 7}, ' ', {0, 0, true, true, Absolute, 7}},
        {"label, same label", {Label, 5}, false, {Label, 5}, ' ', {0, 0, true, false, Absolute, 5}},
        {"label, label elsewhere", {Label, 5}, false, {Label, 6}, 'M', {0, 0, true, false, Absolute, 5}},
        {"label, assignment", {Label, 5}, false, {Assign, 6}, 'M', {0, 0, true, false, Absolute, 5}},
        {"label, .GLOBL", {Label, 5}, false, {Globl}, 'M', {0, 0, true, false, Absolute, 5}},
        {"assignment, label", {Assign, 5}, false, {Label, 5}, 'M', {0, 0, true, true, Absolute, 5}},
        {"assignment, assignment", {Assign, 5}, false, {Assign, 6, Relocatable}, ' ', {0, 0, true, true, Absolute, 6}},
        {"assignment, .GLOBL", {Assign, 5}, false, {Globl}, ' ', {0, 0, true, true, Absolute, 0}},
        {".GLOBL, label", {Globl}, false, {Label, 0x20, Relocatable}, ' ', {0, 0, true, false, Relocatable, 0x20}},
        {".GLOBL, assignment", {Globl}, false, {Assign, 3}, ' ', {0, 0, true, true, Absolute, 3}},
        {".GLOBL, .GLOBL", {Globl}, false, {Globl}, ' ', {0, 0, true, true, External, 0}},
        {".GLOBL, label after pass 1", {Globl}, true, {Label, 0x20, Relocatable}, 'M', {0, 0, true, true, External, 0}},
        {".GLOBL, assignment after pass 1", {Globl}, true, {Assign, 3}, ' ', {0, 0, true, true, External, 3}},
        {"label, label after pass 1", {Label, 5}, true, {Label, 5}, ' ', {0, 0, true, false, Absolute, 5}},
    };
    auto apply = [](const Definition& d) {
        switch (d.step) {
        case None:
            break;
        case Use:
            lookup("X");
            break;
        case Label:
            unit::define("X", d.value, false, d.kind);
            break;
        case Assign:
            unit::define("X", d.value, true, d.kind);
            break;
        case Globl:
            unit::define("X", 0, true, External);
            break;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unit::resetModules(1);
        // A sorts before X and Z after it, so X is always at position 1. Checking the values of A
        // and Z shows that inserting X disturbs neither.
        unit::define("A", 1, false, Absolute);  // neighbours, which must not change
        unit::define("Z", 2, true, Absolute);
        apply(c.first);
        // endFirstPassMode runs between the two definitions, so the second one is judged by the
        // rules after pass 1.
        if (c.firstPassOver) symbolta::endFirstPassMode();
        apply(c.second);
        // The letter reflects only the second definition; the first one never draws an error.
        EXPECT_EQ(unit::errorLetter(), c.letter);
        ASSERT_EQ(storedNames(), (std::vector<std::string>{"A", "X", "Z"}));
        const SymbolRecord& x = symbolta::symbolAt(1);
        EXPECT_EQ(x.defined, c.after.defined);
        EXPECT_EQ(x.assigned, c.after.assigned);
        EXPECT_EQ(x.kind, c.after.kind);
        EXPECT_EQ(x.value, c.after.value);
        EXPECT_EQ(symbolta::symbolAt(0).value, 1);
        EXPECT_EQ(symbolta::symbolAt(2).value, 2);
    }
}

TEST_F(SymbolTable, FullTableTakesNoFurtherName) {
    char name[16];
    for (unsigned i = 0; i < symbolta::MaxSymbols; ++i) {
        // Zero padding makes every name five characters long and keeps numeric order equal to
        // character order. 4096 * 5 = 20480 characters fit the 32768-character pool, so only the
        // table limit is reached.
        std::snprintf(name, sizeof name, "N%04u", i);
        unit::define(name, static_cast<Word>(i), false, Absolute);
        ASSERT_EQ(unit::errorLetter(), ' ') << name;
    }
    ASSERT_EQ(symbolta::symbolCount(), 4096);
    std::vector<SymbolRecord> before = records();
    unsigned fill = symbolta::poolFill();

    // A 4097th name: 'S', and neither table nor pool changes.
    LookupResult absent = lookup("M0000");
    EXPECT_EQ(unit::errorLetter(), 'S');
    EXPECT_FALSE(absent.inTable);
    EXPECT_FALSE(absent.defined);
    // A name that cannot be entered reads as undefined, value 0, Absolute.
    EXPECT_EQ(absent.value, 0);
    EXPECT_EQ(absent.kind, Absolute);
    unit::define("M0000", 0x1234, false, Relocatable);
    EXPECT_EQ(unit::errorLetter(), 'S');
    unit::define("ZZZZ", 0x4321, true, Absolute);
    EXPECT_EQ(unit::errorLetter(), 'S');
    EXPECT_TRUE(sameRecords(records(), before));
    EXPECT_EQ(symbolta::poolFill(), fill);

    // Names already in the table are still found and still follow the rules.
    LookupResult first = lookup("N0000");
    EXPECT_TRUE(first.inTable);
    EXPECT_EQ(first.position, 0);
    // N4095 was entered with value 4095 = 0x0FFF, so the same value again is no redefinition. The
    // different value on the next call draws 'M' and keeps 0x0FFF.
    unit::define("N4095", 0x0FFF, false, Absolute);
    EXPECT_EQ(unit::errorLetter(), ' ');
    unit::define("N4095", 0x0FFE, false, Absolute);
    EXPECT_EQ(unit::errorLetter(), 'M');
    EXPECT_TRUE(sameRecords(records(), before));
}

// Pool of 32768 characters: filled to the last position without a letter;
// any character beyond draws 'O', and such a name is never entered.
TEST_F(SymbolTable, FullPoolTakesNoFurtherCharacter) {
    std::vector<std::string> names;
    // The first two letters differ for each i, so the names stay distinct; the rest of each name
    // is padding.
    auto longName = [](int i, std::size_t length) {
        std::string name(length, 'P');
        name[0] = static_cast<char>('A' + i % 26);
        name[1] = static_cast<char>('A' + i / 26);
        return name;
    };
    // 32 names of 1000 characters and one of 766 fill the pool to 32 * 1000 + 766 = 32766.
    for (int i = 0; i < 32; ++i) names.push_back(longName(i, 1000));
    names.push_back(longName(32, 766));
    for (const std::string& name : names) {
        unit::define(name, 1, true, Absolute);
        ASSERT_EQ(unit::errorLetter(), ' ');
    }
    ASSERT_EQ(symbolta::poolFill(), 32766u);

    // Five characters from 32766: three land beyond the pool.
    LookupResult tooLong = lookup("QQQQQ");
    EXPECT_EQ(unit::errorLetter(), 'O');
    EXPECT_FALSE(tooLong.inTable);
    EXPECT_EQ(symbolta::symbolCount(), 33);
    EXPECT_EQ(symbolta::poolFill(), 32766u);
    unit::define("QQQQQ", 5, true, Absolute);
    EXPECT_EQ(unit::errorLetter(), 'O');
    EXPECT_EQ(symbolta::symbolCount(), 33);

    // Two characters fill positions 32766 and 32767 exactly.
    LookupResult fits = lookup("QQ");
    EXPECT_EQ(unit::errorLetter(), ' ');
    EXPECT_TRUE(fits.inTable);
    EXPECT_EQ(symbolta::poolFill(), 32768u);
    names.push_back("QQ");
    std::vector<SymbolRecord> before = records();

    // From now on every capture overflows: a new name is not entered, an
    // existing one is still found, and the stored names stay as they were.
    LookupResult beyond = lookup("R");
    EXPECT_EQ(unit::errorLetter(), 'O');
    EXPECT_FALSE(beyond.inTable);
    unit::define("R", 9, false, Absolute);
    EXPECT_EQ(unit::errorLetter(), 'O');
    LookupResult longest = lookup(std::string(1024, 'R'));  // a whole line of one name
    EXPECT_EQ(unit::errorLetter(), 'O');
    EXPECT_FALSE(longest.inTable);
    // The token keeps the full captured length even though none of it could be stored.
    EXPECT_EQ(as85::tokenName.length, 1024);
    LookupResult existing = lookup(names[5]);
    EXPECT_EQ(unit::errorLetter(), 'O');
    EXPECT_TRUE(existing.inTable);
    EXPECT_TRUE(existing.defined);
    // A found name refers to its stored copy, which lies inside the pool, not to the overflowing
    // capture.
    EXPECT_LT(as85::tokenName.start + as85::tokenName.length, 32768);
    // A reassignment changes only the value. The next line puts back 1, so the records match the
    // earlier snapshot.
    unit::define(names[5], 7, true, Absolute);  // a reassignment still lands
    EXPECT_EQ(symbolta::symbolAt(existing.position).value, 7);
    unit::define(names[5], 1, true, Absolute);

    EXPECT_TRUE(sameRecords(records(), before));
    EXPECT_EQ(symbolta::poolFill(), 32768u);
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(storedNames(), sorted);
}

// The rules as a source meets them in both passes.
TEST(SymbolTableInSource, LabelsAcrossPasses) {
    // Defined twice at different addresses: 'M' on the second, first value kept.
    auto twice = as85test::assemble("X: 1\nX: 2\nloop:\nLoop:\nLOOP: .END\n");
    // Same-address labels in any case are one symbol with no error. Only X at a different address
    // draws 'M'.
    EXPECT_EQ(as85test::bodyLines(twice), (Lines{
                                              "  0000 01       X: 1",
                                              "M 0001 02       X: 2",
                                              "                loop:",
                                              "                Loop:",
                                              "                LOOP: .END",
                                          }));
    // The table shows the name as folded to upper case, and X with its first value, 0000.
    EXPECT_EQ(as85test::symbolLines(twice), (Lines{" 0002  LOOP" + std::string(15, ' ') + " 0000  X"}));
    EXPECT_NE(twice.listing.find("     1 errors."), std::string::npos);

    // A label that moves between the passes: in pass 1 N is not yet known
    // and "." stays 0; in pass 2 it is 10, and L draws 'M'.
    auto moved = as85test::assemble(" . = N\nL: 5\nN = 10\n");
    // The listing shows pass 2, where . is 10 and L is at 0010. The table keeps L at 0000 from
    // pass 1.
    EXPECT_EQ(as85test::bodyLines(moved), (Lines{
                                              "                 . = N",
                                              "M 0010 05       L: 5",
                                              "                N = 10",
                                          }));
    EXPECT_EQ(as85test::symbolLines(moved), (Lines{" 0000  L" + std::string(18, ' ') + "=0010  N"}));

    // A table filled by labels: the 4097th name and an assignment to a new
    // name draw 'S'; the earlier symbols keep their values.
    std::string source;
    char line[32];
    // The loop runs 4097 times, so L4096 is one name more than the table holds.
    for (unsigned i = 0; i <= 4096; ++i) {
        std::snprintf(line, sizeof line, "L%04u: 0\n", i);
        source += line;
    }
    source += "ZZ = 1\nL0001 = 2\n";
    auto full = as85test::assemble(source);
    Lines body = as85test::bodyLines(full);
    ASSERT_EQ(body.size(), 4099u);
    EXPECT_EQ(body[4095], "  0FFF 00       L4095: 0");
    // Each 0 is one byte, so L4096 sits at 1000 even though it was not entered.
    EXPECT_EQ(body[4096], "S 1000 00       L4096: 0");
    EXPECT_EQ(body[4097], "S               ZZ = 1");
    // L0001 is a label, so assigning to it draws 'M', not 'S'.
    EXPECT_EQ(body[4098], "M               L0001 = 2");
    Lines symbols = as85test::symbolLines(full);
    // 4096 symbols at three cells a line give 1365 full lines and one holding L4095 alone.
    ASSERT_EQ(symbols.size(), 1366u);
    EXPECT_EQ(symbols[0], " 0000  L0000" + std::string(14, ' ') + " 0001  L0001" + std::string(14, ' ') + " 0002  L0002");
    EXPECT_EQ(symbols[1365], " 0FFF  L4095");
    // The three errors are the two 'S' lines and the one 'M' line.
    EXPECT_NE(full.listing.find("     3 errors."), std::string::npos);
}

}  // namespace
