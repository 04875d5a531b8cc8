// Macros and repeated blocks, expanded: each rule a source and the exact
// text it becomes, worked out by hand. Definitions and calls turn into
// comments, and every generated line names the body line it comes from and
// the line that made it.
#include <gtest/gtest.h>

#include <string>

#include "as85conv/convert.h"
#include "conversion_case.h"
#include "placed_bytes.h"

namespace {

using as85conv::convert;
using as85conv::Dialect;

using as85convtest::ConversionCase;
using as85convtest::check;

TEST(Macros, ExpandWithTheirArguments) {
    const ConversionCase cases[] = {
        {"SETA\tMACRO\tVAL\n\tMVI\tA,VAL\n\tENDM\n\tSETA\t5\n",
         ";SETA\tMACRO\tVAL\n;\tMVI\tA,VAL\n;\tENDM\n;\tSETA\t5\n\tMVI\tA,5\t; line 2, SETA on line 4\n"},
        // '&' joins a parameter to the text beside it; a label on the call stays.
        {"JUMP\tMACRO\tCOND,TO\n\tJ&COND\tTO\n\tENDM\nAGAIN:\tJUMP\tNZ,AGAIN\n",
         ";JUMP\tMACRO\tCOND,TO\n;\tJ&COND\tTO\n;\tENDM\nAGAIN:\t;JUMP\tNZ,AGAIN\n\tJNZ\tAGAIN\t; line 2, JUMP on line 4\n"},
        {"L\tMACRO\tN\nLAB&N:\tNOP\n\tENDM\n\tL\t1\n\tJMP\tLAB1\n",
         ";L\tMACRO\tN\n;LAB&N:\tNOP\n;\tENDM\n;\tL\t1\nLAB1:\tNOP\t; line 2, L on line 4\n\tJMP\tLAB1\n"},
        // In a string only a '&' marks a parameter; a number's letters are no parameter.
        {"MSG\tMACRO\tC\n\tDB\t'C &C'\n\tMVI\tA,0CH\n\tENDM\n\tMSG\tY\n",
         ";MSG\tMACRO\tC\n;\tDB\t'C &C'\n;\tMVI\tA,0CH\n;\tENDM\n;\tMSG\tY\n\t.ASCII\t/C Y/\t; line 2, MSG on line 5\n"
         "\tMVI\tA,0CH\t; line 3, MSG on line 5\n"},
        // <...> keeps its commas; % gives the value, in decimal.
        {"BYTES\tMACRO\tLIST\n\tDB\tLIST\n\tENDM\n\tBYTES\t<1,2,3>\n",
         ";BYTES\tMACRO\tLIST\n;\tDB\tLIST\n;\tENDM\n;\tBYTES\t<1,2,3>\n\t.BYTE\t1,2,3\t; line 2, BYTES on line 4\n"},
        {"N\tEQU\t3\nSHOW\tMACRO\tV\n\tMVI\tA,V\n\tENDM\n\tSHOW\t%N*10\n\tSHOW\tN*10\n",
         "N\t=\t3\n;SHOW\tMACRO\tV\n;\tMVI\tA,V\n;\tENDM\n;\tSHOW\t%N*10\n\tMVI\tA,30.\t; line 3, SHOW on line 5\n"
         ";\tSHOW\tN*10\n\tMVI\tA,N*10.\t; line 3, SHOW on line 6\n"},
        // A missing argument is empty.
        {"TWO\tMACRO\tA1,A2\n\tDB\t1 A2\n\tENDM\n\tTWO\t5\n",
         ";TWO\tMACRO\tA1,A2\n;\tDB\t1 A2\n;\tENDM\n;\tTWO\t5\n\t.BYTE\t1 \t; line 2, TWO on line 4\n"},
        // MACRO-80's lower case and its double colon.
        {"delay\tmacro\tn\n\tmvi\tb,n\n\tendm\nstart::\tdelay\t4\n",
         ";delay\tmacro\tn\n;\tmvi\tb,n\n;\tendm\nstart:\t;delay\t4\n\tmvi\tb,4\t; line 2, DELAY on line 4\n", Dialect::M80},
    };
    for (const ConversionCase& c : cases) check(c);
}

TEST(Macros, LocalNamesAreNewInEachExpansion) {
    check({"WAIT\tMACRO\n\tLOCAL\tLOOP\nLOOP:\tDCR\tB\n\tJNZ\tLOOP\n\tENDM\n\tWAIT\n\tWAIT\n",
           ";WAIT\tMACRO\n;\tLOCAL\tLOOP\n;LOOP:\tDCR\tB\n;\tJNZ\tLOOP\n;\tENDM\n;\tWAIT\n"
           ";\tLOCAL\tLOOP\t; line 2, WAIT on line 6\nLOOP.1:\tDCR\tB\t; line 3, WAIT on line 6\n\tJNZ\tLOOP.1\t; line 4, WAIT on line 6\n"
           ";\tWAIT\n"
           ";\tLOCAL\tLOOP\t; line 2, WAIT on line 7\nLOOP.2:\tDCR\tB\t; line 3, WAIT on line 7\n\tJNZ\tLOOP.2\t; line 4, WAIT on line 7\n"});
}

TEST(Macros, RepeatedBlocks) {
    const ConversionCase cases[] = {
        {"\tREPT\t3\n\tNOP\n\tENDM\n",
         ";\tREPT\t3\n;\tNOP\n;\tENDM\n\tNOP\t; line 2, REPT on line 1\n\tNOP\t; line 2, REPT on line 1\n"
         "\tNOP\t; line 2, REPT on line 1\n"},
        // A label on REPT is the address of the first repetition.
        {"\tNOP\nTABLE:\tREPT\t2\n\tDB\t0\n\tENDM\n\tLXI\tH,TABLE\n",
         "\tNOP\nTABLE:\t;REPT\t2\n;\tDB\t0\n;\tENDM\n\t.BYTE\t0\t; line 3, REPT on line 2\n\t.BYTE\t0\t; line 3, REPT on line 2\n"
         "\tLXI\tHL,TABLE\n"},
        {"\tIRP\tR,<B,C,D>\n\tINR\tR\n\tENDM\n",
         ";\tIRP\tR,<B,C,D>\n;\tINR\tR\n;\tENDM\n\tINR\tB\t; line 2, IRP on line 1\n\tINR\tC\t; line 2, IRP on line 1\n"
         "\tINR\tD\t; line 2, IRP on line 1\n"},
        {"\tIRPC\tX,AB\n\tDB\t'&X'\n\tENDM\n",
         ";\tIRPC\tX,AB\n;\tDB\t'&X'\n;\tENDM\n\t.BYTE\t'A'\t; line 2, IRPC on line 1\n\t.BYTE\t'B'\t; line 2, IRPC on line 1\n"},
        // A block inside a block ends at its own ENDM.
        {"\tREPT\t2\n\tIRP\tR,<B,C>\n\tINR\tR\n\tENDM\n\tENDM\n",
         ";\tREPT\t2\n;\tIRP\tR,<B,C>\n;\tINR\tR\n;\tENDM\n;\tENDM\n"
         ";\tIRP\tR,<B,C>\t; line 2, REPT on line 1\n;\tINR\tR\t; line 3, REPT on line 1\n;\tENDM\t; line 4, REPT on line 1\n"
         "\tINR\tB\t; line 3, IRP on line 2\n\tINR\tC\t; line 3, IRP on line 2\n"
         ";\tIRP\tR,<B,C>\t; line 2, REPT on line 1\n;\tINR\tR\t; line 3, REPT on line 1\n;\tENDM\t; line 4, REPT on line 1\n"
         "\tINR\tB\t; line 3, IRP on line 2\n\tINR\tC\t; line 3, IRP on line 2\n"},
    };
    for (const ConversionCase& c : cases) check(c);
}

TEST(Macros, ExitmLeavesTheExpansionAndItsOpenConditionals) {
    check({"LOADA\tMACRO\tN\n\tIF\tN EQ 0\n\tEXITM\n\tENDIF\n\tMVI\tA,N\n\tENDM\n\tLOADA\t0\n\tLOADA\t1\n",
           ";LOADA\tMACRO\tN\n;\tIF\tN EQ 0\n;\tEXITM\n;\tENDIF\n;\tMVI\tA,N\n;\tENDM\n"
           ";\tLOADA\t0\n;\tIF\t0 EQ 0\t; line 2, LOADA on line 7\n;\tEXITM\t; line 3, LOADA on line 7\n"
           ";\tLOADA\t1\n;\tIF\t1 EQ 0\t; line 2, LOADA on line 8\n;\tEXITM\t; line 3, LOADA on line 8\n"
           ";\tENDIF\t; line 4, LOADA on line 8\n\tMVI\tA,1\t; line 5, LOADA on line 8\n"});
}

// Each generated line is mapped to its source line, and the bytes are the
// manual's: MVI A is 3E, INR B 04, INR C 0C, JNZ C2 with the address low first.
TEST(Macros, ExpansionsAssembleAndMapToTheirSourceLines) {
    const std::string source =
        "\tREPT\t2\n"
        "\tINR\tB\t\t; expect 0000: 04 04\n"
        "\tENDM\n"
        "SETA\tMACRO\tV\n"
        "\tMVI\tA,V\t; expect 0002: 3E 07\n"
        "\tENDM\n"
        "\tSETA\t7\n"
        "\tIRP\tR,<C>\n"
        "X:\tINR\tR\t; expect 0004: 0C\n"
        "\tJNZ\tX\t\t; expect 0005: C2 04 00\n"
        "\tENDM\n";
    as85conv::Conversion result = convert(source, Dialect::Intel);
    ASSERT_TRUE(result.refused.empty());
    const std::size_t lines[] = {1, 2, 3, 2, 2, 4, 5, 6, 7, 5, 8, 9, 10, 11, 9, 10};
    EXPECT_EQ(result.lines, std::vector<std::size_t>(std::begin(lines), std::end(lines)));
    EXPECT_EQ(as85convtest::placedBytes(as85convtest::convertAndAssemble(source, Dialect::Intel)),
              as85convtest::expectedBytes(source));
}

struct Refusal {
    const char* source;
    std::size_t line;
    const char* reason;
};

TEST(Macros, RefusalsNameTheSourceLineAndTheMacro) {
    const Refusal cases[] = {
        {"BAD\tMACRO\n\tJMP\tWHERE\n\tENDM\n\tBAD\n", 2, "in BAD on line 4: 'WHERE' is not defined"},
        {"\tREPT\t2\n\tLDIR\n\tENDM\n", 2, "in REPT on line 1: 'LDIR' is not an instruction or directive"},
        {"ONE\tMACRO\tA1\n\tENDM\n\tONE\t1,2\n", 3, "ONE has 1 parameter; the call gives 2 arguments"},
        {"\tNOP\n\tENDM\n", 2, "ENDM without MACRO, REPT, IRP or IRPC"},
        {"\tEXITM\n", 1, "EXITM outside a macro"},
        {"\tLOCAL\tX\n", 1, "LOCAL outside a macro"},
        {"\tIRP\tR\n\tENDM\n", 1, "IRP takes a parameter and a list"},
        {"\tREPT\tLATER\n\tENDM\nLATER\tEQU\t2\n", 1, "REPT uses 'LATER' before it is defined"},
        {"DEEP\tMACRO\n\tDEEP\n\tENDM\n\tDEEP\n", 2, "macro calls nest deeper than 32"},
        {"\tREPT\t60000\n\tNOP\n\tNOP\n\tENDM\n", 4, "the expansions grow past 100000 lines"},
        {"\tIRP\tR,<B\n\tENDM\n", 1, "'<' has no '>'"},
    };
    for (const Refusal& c : cases) {
        as85conv::Conversion result = convert(c.source, Dialect::Intel);
        ASSERT_FALSE(result.refused.empty()) << c.source;
        EXPECT_EQ(result.refused[0].line, c.line) << c.source;
        EXPECT_NE(result.refused[0].reason.find(c.reason), std::string::npos) << c.source << "gave: " << result.refused[0].reason;
    }
}

// A macro calling itself twice would double its refusals at each level;
// the first over-deep call ends the whole expansion instead (the IFs it
// opened with it), and the lines after the outermost call are read as usual.
TEST(Macros, RunawayRecursionIsRefusedOnceAndTheSourceGoesOn) {
    as85conv::Conversion result =
        convert("TWICE\tMACRO\n\tIF\t1\n\tTWICE\n\tTWICE\n\tENDIF\n\tENDM\n\tTWICE\n\tLDIR\n", Dialect::Intel);
    ASSERT_EQ(result.refused.size(), 2u);
    EXPECT_EQ(result.refused[0].line, 3u);
    EXPECT_NE(result.refused[0].reason.find("macro calls nest deeper than 32"), std::string::npos) << result.refused[0].reason;
    EXPECT_EQ(result.refused[1].line, 8u);
    EXPECT_NE(result.refused[1].reason.find("'LDIR' is not an instruction"), std::string::npos) << result.refused[1].reason;
}

}  // namespace

namespace {

// A ;; comment belongs to the definition: the expansion goes without it,
// and without a line that holds nothing else; a ; comment goes along.
TEST(Macros, DoubleSemicolonCommentsStayInTheDefinition) {
    check({"M\tMACRO\n\tNOP\t;; inside\n;; only a comment\n\tRET\t; kept\n\tENDM\n\tM\n",
           ";M\tMACRO\n;\tNOP\t;; inside\n;;; only a comment\n;\tRET\t; kept\n;\tENDM\n;\tM\n"
           "\tNOP\t; line 2, M on line 6\n\tRET\t; kept\t; line 4, M on line 6\n",
           Dialect::M80});
}

// MACRO-80's conditions on its arguments' text, through the assembler:
// IFB and IFNB on a blank argument, IFIDN and IFDIF on two.
TEST(Macros, ConditionsOnTheTextOfArguments) {
    const std::string source =
        "\torg\t100h\n"
        "m\tmacro\tx,y\n"
        "\tifb\t<x>\n\tdb\t0\n\telse\n\tdb\tx\n\tendif\n"
        "\tifidn\t<x>,<y>\n\tdb\t1\n\tendif\n"
        "\tifdif\t<x>,<y>\n\tdb\t2\n\tendif\n"
        "\tifnb\t<y>\n\tdb\t3\n\tendif\n"
        "\tendm\n"
        "\tm\n\tm\t5,5\n\tm\t5,6\n";
    // m: blank, the same; m 5,5: 5, the same, y given; m 5,6: 5, different, y given.
    const as85convtest::Memory expected = {{0x100, 0x00}, {0x101, 0x01}, {0x102, 0x05}, {0x103, 0x01},
                                           {0x104, 0x03}, {0x105, 0x05}, {0x106, 0x02}, {0x107, 0x03}};
    EXPECT_EQ(as85convtest::placedBytes(as85convtest::convertAndAssemble(source, Dialect::M80)), expected);
    // Texts that differ only in case are the same text for some assemblers.
    as85conv::Conversion cased = convert("\tifidn\t<a>,<A>\n\tendif\n", Dialect::M80);
    ASSERT_EQ(cased.refused.size(), 1u);
    EXPECT_NE(cased.refused[0].reason.find("differ only in case"), std::string::npos) << cased.refused[0].reason;
    EXPECT_FALSE(convert("\tifb\t<a>,<b>\n\tendif\n", Dialect::M80).refused.empty());
}

}  // namespace
