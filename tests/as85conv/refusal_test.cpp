// Every kind of line the converter refuses, with the line it names and the
// words of its reason; and that a refusal leaves no converted text behind.
#include <gtest/gtest.h>

#include <string>

#include "as85conv/convert.h"

namespace {

using as85conv::convert;
using as85conv::Dialect;

// Forty names as85 does not take, whose list of new names is too long for
// the first line.
std::string renamedPastTheFirstLine() {
    std::string source;
    for (int i = 0; i < 40; ++i) source += "?LONGNAME" + std::to_string(i) + ":\tNOP\n";
    return source;
}

struct RefusalCase {
    std::string source;
    std::size_t line;
    const char* reason;  // a part of the reason
    Dialect dialect = Dialect::Intel;
};

TEST(Refusals, NameTheLineAndTheReason) {
    const RefusalCase cases[] = {
        {"M\tMACRO\n", 1, "MACRO without its ENDM"},
        {"\tNOP\n\tREPT\t3\n", 2, "REPT without its ENDM"},
        {"\tMACLIB\tZ80\n", 1, "include files"},
        {"$INCLUDE(IO.SRC)\n", 1, "include files"},
        {"\tCSEG\n", 1, "relocatable segments"},
        {"\tPUBLIC\tX\n", 1, "other modules"},
        {"\tIFDEF\tX\n", 1, "only IF, ELSE and ENDIF", Dialect::M80},
        {"\t.z80\n", 1, "not converted", Dialect::M80},
        {"\tMVI\tA,X AND 0F0H\nX:\tNOP\n", 1, "'AND' has no exact equivalent here: 'X' is not a constant"},
        {"\tLXI\tH,$ OR 1\n", 1, "'$' is not a constant"},
        {"\tMVI\tA,300\n", 1, "12CH does not fit in a byte"},
        {"\tJMP\tNOWHERE\n", 1, "'NOWHERE' is not defined"},
        {"\tds\t2,$\n", 1, "'$' cannot be written here", Dialect::M80},
        {"\tMVI\tA,\x01\n", 1, "unexpected character (code 1)"},
        {"\tMVI\tA,\xE9\n", 1, "unexpected character (code 233)"},
        {"\tORG\tLATER\nLATER\tEQU\t5\n", 1, "ORG uses 'LATER' before it is defined"},
        {"\tDS\tN\nN\tEQU\t5\n", 1, "DS uses 'N' before it is defined"},
        {"X:\tORG\t5\n", 1, "a label on ORG"},
        {"\tIF\t2\n\tENDIF\n", 1, "value 2 is true for some"},
        {"\tNOP\n\tIF\t1\n", 2, "IF without its ENDIF"},
        {"\tENDIF\n", 1, "ENDIF without IF"},
        {"\tIF\t1\n\tELSE\n\tELSE\n\tENDIF\n", 3, "a second ELSE"},
        {"\tMVI\tA,'A\n", 1, "without its closing quote"},
        {"\tMVI\tA,19Q\n", 1, "not a number in radix 8"},
        {"\tLXI\tH,10000H\n", 1, "does not fit in 16 bits"},
        {"\tMVI\tA,1 ! RET\n", 1, "several statements", Dialect::Cpm},
        {"\tPUSH\tSP\n", 1, "does not take the pair 'SP'"},
        {"\tLDAX\tH\n", 1, "does not take the pair 'H'"},
        {"\tDAD\tPSW\n", 1, "does not take the pair 'PSW'"},
        {"\tINX\tX\n", 1, "'X' is not a register pair"},
        {"\tMOV\tA,Q\n", 1, "'Q' is not a register"},
        {"\tMOV\tM,M\n", 1, "HLT"},
        {"\tRST\t8\n", 1, "RST takes 0 to 7"},
        {"\tMVI\tA\n", 1, "MVI takes 2 operands"},
        {"\tLDIR\n", 1, "'LDIR' is not an instruction or directive"},
        {"X:\tNOP\nX:\tNOP\n", 2, "'X' is defined twice (first on line 1)"},
        {"X\tEQU\t1\nX\tEQU\t2\n", 2, "defined twice"},
        {"A:\tNOP\n", 1, "'A' is a reserved word"},
        {"\tDW\t'ABC'\n", 1, "a string of 3 characters"},
        {"\tDB\t''\n", 1, "an empty string"},
        {"\tDB\t1,,2\n", 1, "an empty item"},
        {"\tMVI\tA,1/0\n", 1, "division by zero"},
        {"\f\tNOP\n", 1, "form feed"},
        {"X:\tIF\t1\n\tENDIF\n", 1, "a label on a conditional"},
        {"X:\tTITLE\t'a'\n", 1, "a label on TITLE"},
        {"\tEND\t1,2\n", 1, "END takes at most one operand"},
        {"\tIF\n\tENDIF\n", 1, "IF takes one operand"},
        {"\tEQU\t5\n", 1, "EQU needs a name"},
        {"\tDB\n", 1, "DB needs at least one item"},
        {renamedPastTheFirstLine(), 1, "renamed names does not fit in the first line"},
    };
    for (const RefusalCase& c : cases) {
        as85conv::Conversion result = convert(c.source, c.dialect);
        ASSERT_EQ(result.refused.size(), 1u) << c.source;
        EXPECT_EQ(result.refused[0].line, c.line) << c.source;
        EXPECT_NE(result.refused[0].reason.find(c.reason), std::string::npos)
            << c.source << "gave: " << result.refused[0].reason;
        EXPECT_EQ(result.text, "") << c.source;
    }
}

TEST(Refusals, AreAllListedInLineOrder) {
    as85conv::Conversion result = convert("\tLDIR\n\tNOP\n\tMVI\tA,300\n\tENDM\n", Dialect::Intel);
    ASSERT_EQ(result.refused.size(), 3u);
    EXPECT_EQ(result.refused[0].line, 1u);
    EXPECT_EQ(result.refused[1].line, 3u);
    EXPECT_EQ(result.refused[2].line, 4u);
}

}  // namespace
