// Faults found from outside, each pinned by its reproducer: sources that
// converted with status 0 into something wrong, or that brought the
// converter down. Bytes come from the 8080/8085 manuals' encodings.
#include <gtest/gtest.h>

#include <string>

#include "as85conv/convert.h"
#include "placed_bytes.h"
#include "support/assemble.h"

namespace {

using as85conv::convert;
using as85conv::Dialect;

// A source whose "expect ADDR: XX" comments give its bytes: converted,
// assembled without an error letter, and compared address by address.
void assemblesTo(const std::string& source, Dialect dialect = Dialect::Intel) {
    SCOPED_TRACE(source);
    as85convtest::Memory expected = as85convtest::expectedBytes(source);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(as85convtest::placedBytes(as85convtest::convertAndAssemble(source, dialect)), expected);
}

void refusedAt(const std::string& source, std::size_t line, const std::string& reason, Dialect dialect = Dialect::Intel) {
    as85conv::Conversion result = convert(source, dialect);
    ASSERT_EQ(result.refused.size(), 1u) << source.substr(0, 80);
    EXPECT_EQ(result.refused[0].line, line) << source.substr(0, 80);
    EXPECT_NE(result.refused[0].reason.find(reason), std::string::npos) << result.refused[0].reason;
}

std::string repeated(const std::string& part, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) text += part;
    return text;
}

// The operand of a SET on its own name was folded after the name had taken
// its new value: V SET V SHL 1 after V SET 1 gave 4.
TEST(Faults, SetOfItsOwnNameFoldsWithTheValueAboveTheLine) {
    struct Case {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        // SHL by a constant is rewritten exactly and keeps the name.
        {"V\tSET\t1\nV\tSET\tV SHL 1\n", "V\t=\t1\nV\t=\tV*2\n"},
        {"V\tSET\t1\nV\tSET\tV XOR 1\n", "V\t=\t1\nV\t=\t0\n"},
        {"FLAGS\tSET\t1\nFLAGS\tSET\tFLAGS OR 4\n", "FLAGS\t=\t1\nFLAGS\t=\t5\n"},
        {"V\tSET\t3\nV\tSET\tV EQ 3\n", "V\t=\t3\nV\t=\t0FFFFH\n"},
    };
    for (const Case& c : cases) {
        as85conv::Conversion result = convert(c.source, Dialect::Intel);
        ASSERT_TRUE(result.refused.empty()) << c.source;
        EXPECT_EQ(result.text, c.expected);
    }
    assemblesTo("V\tSET\t1\nV\tSET\tV SHL 1\n\tMVI\tA,V\t\t; expect 0000: 3E 02\n");
}

// Deep expressions overflowed the stack: the line length is refused before
// converting, and nesting within a line has its own limit.
TEST(Faults, DeepExpressionsAreRefusedNotACrash) {
    refusedAt("\tMVI\tA," + repeated("(", 6000) + "1" + repeated(")", 6000) + "\n", 1, "longer than the 1024");
    refusedAt("\tDB\t0" + repeated("+0", 19000) + "\n", 1, "longer than the 1024");
    refusedAt("X\tEQU\t" + repeated("NOT ", 26000) + "0\n", 1, "longer than the 1024");
    refusedAt("\tNOP\n\tMVI\tA," + repeated("(", 65) + "1" + repeated(")", 65) + "\n", 2, "nests deeper than 64");
    refusedAt("X\tEQU\t" + repeated("NOT ", 65) + "0\n", 1, "nests deeper than 64");
    refusedAt("\tMVI\tA," + repeated("- ", 65) + "1\n", 1, "nests deeper than 64");
    refusedAt("\tMVI\tA," + repeated("HIGH ", 65) + "1\n", 1, "nests deeper than 64");
    // At the limit it converts, parentheses and all.
    as85conv::Conversion deepest = convert("\tMVI\tA," + repeated("(", 64) + "1" + repeated(")", 64) + "\n", Dialect::Intel);
    ASSERT_TRUE(deepest.refused.empty());
    EXPECT_EQ(deepest.text, "\tMVI\tA," + repeated("(", 64) + "1" + repeated(")", 64) + "\n");
    // A sum as long as a line allows is written term by term.
    as85conv::Conversion sum = convert("\tDW\t1" + repeated("+1", 490) + "\n", Dialect::Intel);
    ASSERT_TRUE(sum.refused.empty());
    EXPECT_EQ(sum.text, "\t.WORD\t1" + repeated("+1", 490) + "\n");
    assemblesTo("\tDW\t1" + repeated("+1", 490) + "\t; expect 0000: EB 01\n");
}

// The running sum as85 flags (both addends above 7FFFH, the 16-bit result
// below 7FFFH) is written as its value; a result of exactly 7FFFH is not
// flagged, and a byte operand of -256 is the byte 0.
TEST(Faults, SumRuleAndByteOperandBoundaries) {
    struct Case {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"\tLXI\tH,8000H+0FFFFH\n", "\tLXI\tHL,8000H+0FFFFH\n"},
        {"\tLXI\tH,8000H+8000H\n", "\tLXI\tHL,0\n"},
        {"\tLXI\tH,1+8000H+8000H+2\n", "\tLXI\tHL,1+2\n"},
        {"\tMVI\tA,-256\n", "\tMVI\tA,L(-256.)\n"},
    };
    for (const Case& c : cases) {
        as85conv::Conversion result = convert(c.source, Dialect::Intel);
        ASSERT_TRUE(result.refused.empty()) << c.source;
        EXPECT_EQ(result.text, c.expected);
    }
    assemblesTo(
        "\tLXI\tH,8000H+0FFFFH\t; expect 0000: 21 FF 7F\n"
        "\tLXI\tH,1+8000H+8000H+2\t; expect 0003: 21 03 00\n"
        "\tMVI\tA,-256\t\t; expect 0006: 3E 00\n"
        "\tMVI\tA,-255\t\t; expect 0008: 3E 01\n");
    refusedAt("\tMVI\tA,-257\n", 1, "FEFFH does not fit in a byte");
}

// In the M80 dialect a lone '.' was taken for a name, and as85 read it as
// its location counter.
TEST(Faults, LoneDotIsNoNameInMacroEighty) {
    refusedAt("\torg\t100h\n.\tequ\t5\n\tnop\n", 2, "lone '.'", Dialect::M80);
    refusedAt("\torg\t100h\n.:\tnop\n", 2, "lone '.'", Dialect::M80);
    refusedAt("\tjmp\t.\n", 1, "lone '.'", Dialect::M80);
    assemblesTo("\torg\t100h\n.x:\tnop\t\t; expect 0100: 00\n\tjmp\t.x\t; expect 0101: C3 00 01\n", Dialect::M80);
}

// An END line one character short of the limit grew past it and as85 cut
// off its start address.
TEST(Faults, ConvertedEndLineIsLengthChecked) {
    auto endLine = [](std::size_t length) {
        std::string line = "\tEND\tSTART\t;";
        return line + std::string(length - line.size(), 'x') + "\n";
    };
    refusedAt("START:\tNOP\n" + endLine(1024), 2, "converted line is longer than the 1024");
    as85conv::Conversion fits = convert("START:\tNOP\n" + endLine(1023), Dialect::Intel);
    EXPECT_TRUE(fits.refused.empty());
}

// DS that ran past FFFFH converted with status 0 and drew as85's overflow
// letter; storage that ends exactly at the top is fine.
TEST(Faults, StorageRunningPastTheTopIsRefused) {
    refusedAt("\tORG\t9000H\n\tDS\t8000H\n", 2, "DS 8000H at 9000H runs past FFFFH");
    refusedAt("\torg\t0fffeh\n\tds\t3,0\n", 2, "runs past FFFFH", Dialect::M80);
    assemblesTo("\tORG\t0F000H\n\tDS\t0FFFH\n\tNOP\t\t; expect FFFF: 00\n");
    assemblesTo("\tORG\t8000H\n\tDS\t8000H\n\tNOP\t\t; expect 0000: 00\n");
    as85conv::Conversion top = convert("\tORG\t8000H\n\tDS\t8000H\n", Dialect::Intel);
    EXPECT_EQ(top.text, "\t. = 8000H\n\t. = 0\n");
}

// A listing directive's word in the label field became a comment with
// status 0, and the label's bytes were gone: SPACE DB 20H lost its byte
// and the LXI before it the right address.
TEST(Faults, ListingWordAsALabelKeepsItsStatementInEveryDialect) {
    struct Case {
        const char* source;
        const char* expected;
    };
    const Case cases[] = {
        {"\tLXI\tH,MSG\nSPACE\tDB\t20H\nMSG\tDB\t'HI'\n", "\tLXI\tHL,MSG\nSPACE:\t.BYTE\t20H\nMSG:\t.ASCII\t/HI/\n"},
        {"space db 20h\n", "space: .BYTE 20H\n"},
        {"name dw 1234h\n", "name: .WORD 1234H\n"},
        {"SPACE\tEQU\t$\n", "SPACE\t=\t.\n"},
        {"TITLE\tNOP\nSUBTTL\tNOP\nPAGE\tNOP\nEJECT\tNOP\nNAME\tNOP\nASEG\tNOP\n",
         "TITLE:\tNOP\nSUBTTL:\tNOP\nPAGE:\tNOP\nEJECT:\tNOP\nNAME:\tNOP\nASEG:\tNOP\n"},
        {"PAGE:\tJMP\tPAGE\n", "PAGE:\tJMP\tPAGE\n"},
        // Where nothing makes them names, they are still the directives.
        {"\tTITLE\t'x'\n\tSPACE\t2\n\tEJECT\n", ";\tTITLE\t'x'\n;\tSPACE\t2\n;\tEJECT\n"},
    };
    for (Dialect dialect : {Dialect::Intel, Dialect::Cpm, Dialect::M80}) {
        for (const Case& c : cases) {
            as85conv::Conversion result = convert(c.source, dialect);
            ASSERT_TRUE(result.refused.empty()) << c.source << result.refused[0].reason;
            EXPECT_EQ(result.text, c.expected) << "dialect " << static_cast<int>(dialect);
        }
        assemblesTo(
            "\tLXI\tH,MSG\t; expect 0000: 21 04 00\n"
            "SPACE\tDB\t20H\t; expect 0003: 20\n"
            "MSG\tDB\t'HI'\t; expect 0004: 48 49\n"
            "\tLXI\tD,SPACE\t; expect 0006: 11 03 00\n",
            dialect);
    }
    as85conv::Conversion assignment = convert("page\t=\t5\n\tmvi\ta,page\n", Dialect::M80);
    EXPECT_EQ(assignment.text, "page\t=\t5\n\tmvi\ta,page\n");
    // Alone in CP/M's label field, a label and the directive both make sense.
    refusedAt("\tNOP\nPAGE\n", 2, "may be a label or the listing directive", Dialect::Cpm);
    as85conv::Conversion indented = convert("\tPAGE\n", Dialect::Cpm);
    EXPECT_EQ(indented.text, ";\tPAGE\n");
}

}  // namespace
