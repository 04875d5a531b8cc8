// The AS dialect: its operators and their precedence (values worked out by
// hand from its operator table, checked through the assembler), lines and
// their conversions, its refusals, and the note where it groups otherwise
// than C.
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

// Each expression is a DW item after the label LBL at 1234H, so that a name
// goes through the rewrites as well as numbers through the folding.
TEST(AsDialect, OperatorsBindByTheDialectsOwnRanks) {
    struct Row {
        const char* expression;
        unsigned value;
    };
    const Row rows[] = {
        // Shifts bind tighter than the bit operators, which bind tighter than arithmetic.
        {"1+2<<3", 0x11},
        {"(1+2)<<3", 0x18},
        {"1<<3+2", 0x0A},
        {"1<<2<<3", 0x20},
        {"2*3&1", 2},
        {"6|1&2", 6},
        {"5!1|2", 6},
        {"1|2!3", 0},
        // ^ is a power, between the bit operators and the products.
        {"2^10", 0x400},
        {"2^3*2", 0x10},
        {"3+2^2", 7},
        {"7#4+1", 4},
        // Comparisons give 1 or 0 and bind loosest of all, below && and ||.
        {"1+1=2", 1},
        {"2=2&&2", 0},
        {"(2=2)&&2", 1},
        {"3<>3", 0},
        {"1||0&&0", 1},
        {"0!!1", 1},
        {"1!!1", 0},
        // Signed values: the prefix operators bind tightest.
        {"~0x00F0&0xFF", 0x0F},
        {"!0+!5", 1},
        {"~~3", 0},
        {"-7/2", 0xFFFD},
        {"-7#2", 0xFFFF},
        {"-1<0", 1},
        {"0xFFFF>-1", 1},
        {"1<<16>>8", 0x100},
        // Numbers, characters, TRUE and FALSE, the byte functions.
        {"0x10+$10+10h+10", 0x3A},
        {"'A'+1", 0x42},
        {"TRUE+TRUE+FALSE", 2},
        {"hi(1234h)+lo(1234h)", 0x46},
        {"high(0x1234)*256+low(0x1234)", 0x1234},
        // A name through the exact rewrites.
        {"LBL>>8", 0x12},
        {"LBL&0xFF", 0x34},
        {"LBL<<2", 0x48D0},
        {"LBL/16", 0x123},
        {"LBL+1<<1", 0x1236},
        {"(LBL>>8)+1", 0x13},
    };
    for (const Row& row : rows) {
        std::string source = std::string("\torg\t1234h\nLBL:\tdw\t") + row.expression + "\n";
        SCOPED_TRACE(row.expression);
        as85convtest::Memory expected{{0x1234, row.value & 0xFF}, {0x1235, row.value >> 8}};
        EXPECT_EQ(as85convtest::placedBytes(as85convtest::convertAndAssemble(source, Dialect::As)), expected);
    }
}

TEST(AsDialect, LinesAreWrittenInThisDialect) {
    const ConversionCase cases[] = {
        // Its listing and processor words become comments.
        {"\tcpu\t8085\n\tpage\t0\n\trelaxed\ton\n", ";\tcpu\t8085\n;\tpage\t0\n;\trelaxed\ton\n"},
        // A name in column 1 is a label, whatever word it is.
        {"SPACE\tdb\t20h\nIN:\tin\t10h\nCP\tequ\t5\nOUT\tout\tCP\n", "SPACE:\t.BYTE\t20H\nIN:\tin\t10H\nCP\t=\t5\nOUT:\tout\tCP\n"},
        {"SP\tequ\t5\n\tlxi\tsp,SP\n", "SP$\t=\t5\t; renamed for as85: SP -> SP$\n\tlxi\tsp,SP$\n"},
        {"CON\tport\t0x10\n\tout\tCON\n", "CON\t=\t10H\n\tout\tCON\n"},
        {"X\t=\t5\nX\t=\tX+1\n", "X\t=\t5\nX\t=\tX+1\n"},
        {"\tlxi\th,$1234\n\tlxi\td,0x0abc\n", "\tlxi\thl,1234H\n\tlxi\tde,0ABCH\n"},
        {"\tmvi\ta,TRUE\n\tmvi\tb,FALSE\n", "\tmvi\ta,1\n\tmvi\tb,0\n"},
        // Escapes: a byte .ASCII cannot carry, or that would not show, is its number.
        {"\tdb\t\"a\\tb\\0\"\n", "\t.ASCII\t/a\tb/\n\t.BYTE\t0\n"},
        {"\tdb\t\"\\\"\\\\\\'\",\"\\e\\x7f\"\n", "\t.ASCII\t/\"\\'/\n\t.BYTE\t1BH,7FH\n"},
        {"\tmvi\ta,'\\n'\n\tmvi\tb,'\\''\n", "\tmvi\ta,0AH\n\tmvi\tb,'''\n"},
        // A string's name stands for its characters in DB.
        {"MSG\tequ\t\"Hi\\r\\n\"\n\tdb\tMSG,'$'\n", ";MSG\tequ\t\"Hi\\r\\n\"\n\t.ASCII\t/Hi/\n\t.BYTE\t0DH,0AH,'$'\n"},
        {"\tdb\t?,?\nbuf\tdw\t?\n", "\t. = . + 2\nbuf:\t. = . + 2\n"},
        // Any value but 0 is true.
        {"\tif\t2\n\tnop\n\tendif\n", ";\tif\t2\n\tnop\n;\tendif\n"},
        // The first ELSEIF whose condition holds is taken, and no branch after it.
        {"\tif\t0\n\tdb\t1\n\telseif\t1\n\tdb\t2\n\telseif\t1\n\tdb\t3\n\telse\n\tdb\t4\n\tendif\n",
         ";\tif\t0\n;\tdb\t1\n;\telseif\t1\n\t.BYTE\t2\n;\telseif\t1\n;\tdb\t3\n;\telse\n;\tdb\t4\n;\tendif\n"},
        {"\tif\t1\n\tdb\t1\n\telseif\t1\n\tdb\t2\n\tendif\n", ";\tif\t1\n\t.BYTE\t1\n;\telseif\t1\n;\tdb\t2\n;\tendif\n"},
        {"\tif\t0\n\telseif\t0\n\telse\n\tdb\t4\n\tendif\n", ";\tif\t0\n;\telseif\t0\n;\telse\n\t.BYTE\t4\n;\tendif\n"},
        // '&' in a macro body is AS's AND, not a joint.
        {"m\tmacro\tx\n\tdb\tx&1\n\tendm\n\tm\t3\n", ";m\tmacro\tx\n;\tdb\tx&1\n;\tendm\n;\tm\t3\n\t.BYTE\t1\t; line 2, M on line 4\n"},
    };
    for (ConversionCase c : cases) {
        c.dialect = Dialect::As;
        check(c);
    }
}

TEST(AsDialect, RefusesWhatItCannotWriteExactly) {
    struct Row {
        const char* source;
        const char* reason;
    };
    const Row rows[] = {
        {"\tdw\t1><2\n", "'><'"},
        {"\tdw\t2^2^2\n", "'^' after '^'"},
        {"\tdb\t\"\\q\"\n", "escape '\\q'"},
        {"\tdb\t\"\\12\"\n", "escape '\\1'"},
        {"\tdw\t-1>>1\n", "negative value shifted right"},
        {"\tdw\t1<<31\n", "past 31 bits"},
        {"\tdb\t-129\n", "-81H does not fit in a byte"},
        {"\tdb\t256\n", "100H does not fit in a byte"},
        {"\tdw\t-32769\n", "does not fit in 16 bits"},
        {"\tdb\t1,?\n", "'?' among values"},
        {"\tdb\t0x\n", "a number without digits"},
        {"END\n", "in column 1 is a label in AS"},
        {"ORG\t100h\n", "in column 1 is a label in AS"},
        {"S\tequ\t\"ab\"\n\tmvi\ta,S\n", "stands for a string"},
        {"B:\tnop\n", "reserved word"},
        {"LBL:\tlxi\th,(LBL-1)/2\n", "'/' has no exact equivalent here"},
        {"LBL:\tlxi\th,LBL|1\n", "'|' has no exact equivalent here"},
        {"\telseif\t1\n", "ELSEIF without IF"},
        {"\tif\t0\n\telse\n\telseif\t1\n\tendif\n", "ELSEIF after ELSE"},
        {"\tifdef\tX\n", "only IF, ELSE and ENDIF"},
        {"\tbinclude\t\"x.bin\"\n", "include files"},
    };
    for (const Row& row : rows) {
        as85conv::Conversion result = convert(row.source, Dialect::As);
        ASSERT_FALSE(result.refused.empty()) << row.source;
        EXPECT_NE(result.refused.back().reason.find(row.reason), std::string::npos)
            << row.source << "gave: " << result.refused.back().reason;
    }
}

// Where AS groups otherwise than C, the line converts as AS reads it, with a
// note; parentheses, or operators both group alike, need none.
TEST(AsDialect, GroupingThatCReadsOtherwiseIsNoted) {
    as85conv::Conversion result = convert("\tdw\t1+2<<3\n\tdw\t(1+2)<<3\n\tdw\t1*2+3\n\tif\t1=1&&1\n\tendif\n", Dialect::As);
    ASSERT_TRUE(result.refused.empty());
    ASSERT_EQ(result.notes.size(), 2u);
    EXPECT_EQ(result.notes[0].line, 1u);
    EXPECT_NE(result.notes[0].reason.find("'<<' tighter than '+'"), std::string::npos) << result.notes[0].reason;
    EXPECT_EQ(result.notes[1].line, 4u);
    EXPECT_NE(result.notes[1].reason.find("'&&' tighter than '='"), std::string::npos) << result.notes[1].reason;
    EXPECT_TRUE(convert("\tdw\t1+2<<3\n", Dialect::Intel).notes.empty());
}

}  // namespace
