// What diag says about a faulty line: the letter's meaning, the word it is
// about, and the rule of this dialect that explains the slip, where one
// does; and the one note for a source written for an Intel-style assembler.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "as85lst/explanations.h"

namespace {

struct Explained {
    char letter;
    const char* statement;
    std::set<std::string> undefined;  // as the listing's symbol table shows them
    const char* message;
};

const Explained ExplainedLines[] = {
    // A hex number written without its leading digit is a name.
    {'U', "START:  MVI A,FFH", {"FFH"}, "undefined symbol FFH (a hex number starts with a digit: 0FFH)"},
    {'U', "        LXI HL,beefh+2", {"BEEFH"}, "undefined symbol BEEFH (a hex number starts with a digit: 0BEEFH)"},
    {'U', "        JMP LOPP        ; LOOP misspelt", {"LOPP"}, "undefined symbol LOPP"},
    {'U', "        .WORD X,Y,X", {"X", "Y"}, "undefined symbol X, Y"},
    {'U', "        MVI A,FAH+N", {"N"}, "undefined symbol N"},  // FAH is defined here
    // A misspelt mnemonic makes a line of data whose first word is a name.
    {'U', "        MOVE A,B", {"MOVE"}, "undefined symbol MOVE"},
    {'U', "        ORG 100H", {"ORG"}, "undefined symbol ORG"},
    {'U', "        MVI A,'F'+G", {"G"}, "undefined symbol G"},
    {'U', "        JMP THERE", {}, "undefined symbol"},
    // Intel's one-letter pairs.
    {'D', "        LXI H,1234H", {}, "LXI H: the register pair is written HL"},
    {'D', "        push psw", {}, "PUSH psw: the register pair is written AF"},
    {'D', "LOOP:   DAD D", {}, "DAD D: the register pair is written DE"},
    {'D', "        STAX B", {}, "STAX B: the register pair is written BC"},
    {'D', "        PUSH SP", {}, "PUSH SP: PUSH takes BC, DE, HL or AF"},
    {'D', "        LDAX HL", {}, "LDAX HL: LDAX takes BC or DE"},
    {'D', "        LDAX H", {}, "LDAX H: LDAX takes BC or DE"},  // Intel's H, but not a pair LDAX takes
    {'D', "        POP PSW", {}, "POP PSW: the register pair is written AF"},
    {'D', "        LXI H", {}, "LXI H: the register pair is written HL"},
    // Letters no rule explains keep their meaning.
    {'H', "        MOV M,M", {}, "MOV with M as both operands (the code of HLT)"},
    {'V', "        MVI A,100H", {}, "value out of range"},
};

TEST(Explanation, NamesTheWordAndTheRule) {
    for (const Explained& c : ExplainedLines) {
        EXPECT_EQ(as85lst::explanation(c.letter, c.statement, c.undefined), c.message) << c.letter << " " << c.statement;
    }
}

struct Source {
    std::vector<std::string_view> statements;
    const char* note;  // empty for none
    std::size_t first;
};

const Source Sources[] = {
    {{"        ORG 100H", "N       EQU 5", "        LXI H,0", "        DB 1,2", "        END"},
     "this source looks written for an Intel-style assembler (ORG, EQU, LXI H, DB, ...); as85conv rewrites such a "
     "source into this dialect",
     0},
    {{"; a program", "START:  LXI B,1", "        PUSH PSW", "        .END"},
     "this source looks written for an Intel-style assembler (LXI B, PUSH PSW); as85conv rewrites such a source into "
     "this dialect",
     1},
    // One slip does not make a source Intel-style; nor does a label named DB.
    {{"        LXI H,0", "        NOP"}, "", 0},
    {{"DB:     .BYTE 1", "ORG:    NOP", "        PUSH HL"}, "", 0},
};

TEST(Explanation, AnIntelStyleSourceGetsOneNote) {
    for (const Source& s : Sources) {
        std::size_t first = 99;
        EXPECT_EQ(as85lst::intelStyleNote(s.statements, first), s.note) << s.statements[0];
        if (*s.note != '\0') {
            EXPECT_EQ(first, s.first) << s.statements[0];
        }
    }
}

}  // namespace
