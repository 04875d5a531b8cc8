// Sources and their conversions, worked out by hand from the dialects' rules
// and as85's: each row a short source and the exact text it becomes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "as85conv/convert.h"
#include "conversion_case.h"
#include "placed_bytes.h"

namespace {

using as85conv::convert;
using as85conv::Dialect;

using as85convtest::ConversionCase;
using as85convtest::check;

TEST(Directives, BecomeAssignmentsAndDataDirectives) {
    const ConversionCase cases[] = {
        {"\tORG\t100H\n", "\t. = 100H\n"},
        {"START:\tDS\t10\n", "START:\t. = . + 10.\n"},
        {"BUF\tDS\t2*3\n", "BUF:\t. = . + 2*3\n"},
        {"X\tDS\t1+1\n", "X:\t. = . + (1+1)\n"},
        {"BDOS\tEQU\t5\n", "BDOS\t=\t5\n"},
        {"N:\tEQU\t10\n", "N\t=\t10.\n"},
        {"V\tSET\t1\nV\tSET\tV+1\n", "V\t=\t1\nV\t=\tV+1\n"},
        {"\tDB\t'Hello'\n", "\t.ASCII\t/Hello/\n"},
        {"\tDB\t'a/b'\n", "\t.ASCII\t\"a/b\"\n"},
        {"\tDB\t'It''s',0\n", "\t.ASCII\t/It's/\n\t.BYTE\t0\n"},
        {"\tDB\t-1,255,'A'+1\n", "\t.BYTE\tL(-1),255.,'A'+1\n"},
        {"\tDW\t$,1234H,'AB'\n", "\t.WORD\t.,1234H,4142H\n"},
        // $ is the statement's address in every item; as85's '.' is the item's own.
        {"\tDW\t$,$+2\n", "\t.WORD\t.,(.-2)+2\n"},
        {"\tDB\t1,$,'AB',$\n", "\t.BYTE\t1,(.-1)\n\t.ASCII\t/AB/\n\t.BYTE\t(.-4)\n"},
        {"START:\tNOP\n\tEND\tSTART\n", "START:\tNOP\n\t.END\tSTART\n"},
        // as85 reads nothing after .END: those lines stay as they were.
        {"\tEND\nnot even a statement\n", "\t.END\nnot even a statement\n"},
        {"\tTITLE\t'x'\n", ";\tTITLE\t'x'\n"},
        {"$MOD85\n\tNOP\n", ";$MOD85\n\tNOP\n"},
    };
    for (const ConversionCase& c : cases) check(c);
}

TEST(Operands, RegisterPairsAndNumbersAreWrittenAsHere) {
    const ConversionCase cases[] = {
        {"\tPUSH\tPSW\n\tPOP\tB\n", "\tPUSH\tAF\n\tPOP\tBC\n"},
        {"\tlxi\tsp,0\n\tdad\th\n\tLDAX\tD\n", "\tlxi\tsp,0\n\tdad\thl\n\tLDAX\tDE\n"},
        // Intel's register values may stand for the registers.
        {"R\tEQU\t7\n\tMOV\tR,B\n", "R\t=\t7\n\tMOV\tA,B\n"},
        {"\tMVI\tA,0ffh\n", "\tMVI\tA,0FFH\n"},
        {"\tMVI\tA,10\n\tMVI\tB,9\n", "\tMVI\tA,10.\n\tMVI\tB,9\n"},
        {"\tMVI\tA,17o\n\tMVI\tB,17Q\n", "\tMVI\tA,17Q\n\tMVI\tB,17Q\n"},
        {"\tMVI\tA,1010B\n\tMVI\tB,12D\n", "\tMVI\tA,1010#\n\tMVI\tB,12.\n"},
        {"\tMVI\tA,''''\n\tCPI\t';'\n", "\tMVI\tA,'''\n\tCPI\t';'\n"},
        {"\tLXI\tH,'AB'\n", "\tLXI\tHL,4142H\n"},
        // Intel's $ is the instruction's address, as85's '.' the next byte's.
        {"\tJMP\t$\n\tJNZ\t$+3\n\tRST\t7\n", "\tJMP\t(.-1)\n\tJNZ\t(.-1)+3\n\tRST\t7\n"},
        {"HERE\tEQU\t$\n", "HERE\t=\t.\n"},
        {"\tNOP\r\n\tRET\r\n", "\tNOP\r\n\tRET\r\n"},
        {"\tNOP\f\n", "\tNOP\f\n"},
    };
    for (const ConversionCase& c : cases) check(c);
}

TEST(Operators, AreRewrittenExactlyOrFolded) {
    const ConversionCase cases[] = {
        {"X:\tMVI\tA,HIGH X\n", "X:\tMVI\tA,H(X)\n"},
        {"X:\tMVI\tA,LOW X\n", "X:\tMVI\tA,L(X)\n"},
        // HIGH binds tighter than +, and its own parentheses are not doubled.
        {"X:\tMVI\tA,HIGH X+1\n", "X:\tMVI\tA,H(X)+1\n"},
        {"X:\tMVI\tA,HIGH (X+1)\n", "X:\tMVI\tA,H(X+1)\n"},
        {"X:\tMVI\tA,X SHR 8\n", "X:\tMVI\tA,H(X)\n"},
        {"X:\tLXI\tH,X SHR 4\n", "X:\tLXI\tHL,X/10H\n"},
        {"X:\tLXI\tH,X SHL 2\n", "X:\tLXI\tHL,X*4\n"},
        {"X:\tMVI\tA,X AND 0FFH\n", "X:\tMVI\tA,L(X)\n"},
        {"X:\tLXI\tH,0FF00H AND X\n", "X:\tLXI\tHL,H(X)*100H\n"},
        {"X:\tMVI\tA,X MOD 256\n", "X:\tMVI\tA,L(X)\n"},
        {"X:\tLXI\tH,6-X SHL 2\n", "X:\tLXI\tHL,6-X*4\n"},
        // An instruction in parentheses is its code, unless the name is defined.
        {"\tCPI\t(DI)\n\tCPI\t(EI)\n", "\tCPI\t0F3H\n\tCPI\t0FBH\n"},
        {"\tMVI\tA,(NOP)+1\n", "\tMVI\tA,0+1\n"},
        // AND 0FFFFH, OR 0 and XOR 0 change nothing.
        {"DSTACK\tEQU\t$ AND 0FFFFH\n", "DSTACK\t=\t.\n"},
        {"X:\tLXI\tH,X OR 0\n\tLXI\tD,0 XOR X+1\n", "X:\tLXI\tHL,X\n\tLXI\tDE,X+1\n"},
        // SHR and * share a level and work from the left.
        {"X:\tLXI\tH,3*X SHR 8\n", "X:\tLXI\tHL,H(3*X)\n"},
        // Operands known at conversion time are folded, unless an exact
        // rewrite keeps the names.
        {"RAMST\tEQU\t2000H\n\tMVI\tA,RAMST SHR 8\n\tMVI\tB,RAMST AND 0FFH\n\tLXI\tH,RAMST SHL 1\n",
         "RAMST\t=\t2000H\n\tMVI\tA,H(RAMST)\n\tMVI\tB,L(RAMST)\n\tLXI\tHL,RAMST*2\n"},
        {"N\tEQU\t0F0H\n\tMVI\tA,NOT N\n", "N\t=\t0F0H\n\tMVI\tA,L(0FF0FH)\n"},
        {"N\tEQU\t10\n\tMVI\tA,N AND 0CH\n", "N\t=\t10.\n\tMVI\tA,8\n"},
        {"\tLXI\tH,1 SHL 15\n", "\tLXI\tHL,8000H\n"},
        {"\tMVI\tA,NOT 0\n", "\tMVI\tA,L(0FFFFH)\n"},
        {"\tMVI\tA,5 EQ 5\n\tMVI\tB,5 LT 4\n", "\tMVI\tA,L(0FFFFH)\n\tMVI\tB,0\n"},
        // A leading sign covers the whole product; elsewhere it needs parentheses here.
        {"\tLXI\tH,-8/2\n", "\tLXI\tHL,-8/2\n"},
        {"\tLXI\tH,2*-3\n", "\tLXI\tHL,2*(-3)\n"},
        {"\tLXI\tH,1- -3\n", "\tLXI\tHL,1-(-3)\n"},
        // as85 flags 8000H-2 as an overflow; its value is written instead.
        {"\tLXI\tH,8000H-2\n\tLXI\tD,0FFFFH-1\n", "\tLXI\tHL,7FFEH\n\tLXI\tDE,0FFFFH-1\n"},
    };
    for (const ConversionCase& c : cases) check(c);
}

TEST(Labels, GetTheirColonAndEquatesReferringForwardAreFolded) {
    const ConversionCase cases[] = {
        {"LOOP\tJMP\tLOOP\n", "LOOP:\tJMP\tLOOP\n"},
        {"HERE\n\tJMP\tHERE\n", "HERE:\n\tJMP\tHERE\n", Dialect::Cpm},
        // as85's first pass would give E a value from a label it does not know yet.
        {"\tLXI\tH,EN\nEN\tEQU\tL1+1\nL1:\tNOP\n", "\tLXI\tHL,EN\nEN\t=\t4\nL1:\tNOP\n"},
    };
    for (const ConversionCase& c : cases) check(c);
}

TEST(Names, ThatReadOtherwiseHereAreRenamedWithTheMappingOnTheFirstLine) {
    const ConversionCase cases[] = {
        {"HL:\tNOP\n\tJMP\tHL\n", "HL$:\tNOP\t; renamed for as85: HL -> HL$\n\tJMP\tHL$\n"},
        {"; demo\n?A:\tDW\t@B\n@B:\tNOP\n",
         "; demo\t; renamed for as85: ?A -> $QA, @B -> $AB\n$QA:\t.WORD\t$AB\n$AB:\tNOP\n"},
        // CP/M's '$' inside a name is a separator of no meaning.
        {"A$B:\tNOP\n\tJMP\tAB\n\tDW\t0FF$FFH\n", "AB:\tNOP\n\tJMP\tAB\n\t.WORD\t0FFFFH\n", Dialect::Cpm},
    };
    for (const ConversionCase& c : cases) check(c);
}

TEST(Conditionals, WithKnownConditionsKeepTheDroppedLinesAsComments) {
    const ConversionCase cases[] = {
        {"F\tEQU\t0\n\tIF\tF\n\tNOP\n\tELSE\n\tHLT\n\tENDIF\n", "F\t=\t0\n;\tIF\tF\n;\tNOP\n;\tELSE\n\tHLT\n;\tENDIF\n"},
        {"\tIF\t1\n\tIF\t0\n\tNOP\n\tENDIF\n\tRET\n\tENDIF\n", ";\tIF\t1\n;\tIF\t0\n;\tNOP\n;\tENDIF\n\tRET\n;\tENDIF\n"},
        // Lines that are dropped are not converted, so they need not be convertible.
        {"\tIF\t0\n\tLDIR\n\tENDIF\n", ";\tIF\t0\n;\tLDIR\n;\tENDIF\n"},
        {"v\tdefl\t3\n\tife\tv-3\n\tnop\n\tendif\n", "v\t=\t3\n;\tife\tv-3\n\tnop\n;\tendif\n", Dialect::M80},
    };
    for (const ConversionCase& c : cases) check(c);
}

// Names the source's assembler takes though another dialect reserves them.
TEST(Dialects, NamesTheSourceAssemblerTakes) {
    const ConversionCase cases[] = {
        {"IF1:\tNOP\nENTRY\tEQU\t5\nCOND\tDB\tENTRY\n\tJMP\tIF1\n", "IF1:\tNOP\nENTRY\t=\t5\nCOND:\t.BYTE\tENTRY\n\tJMP\tIF1\n"},
        {"IF2:\tNOP\nEXT\tEQU\t1\nGLOBAL:\tJMP\tIF2\n", "IF2:\tNOP\nEXT\t=\t1\nGLOBAL:\tJMP\tIF2\n", Dialect::Cpm},
        {"daa:\tnop\nlda:\tjmp\tdaa\n\tlxi\th,lda\n", "daa:\tnop\nlda:\tjmp\tdaa\n\tlxi\thl,lda\n", Dialect::M80},
    };
    for (const ConversionCase& c : cases) check(c);
    // In MACRO-80 they are its directives, refused as before.
    EXPECT_FALSE(convert("\tentry\tx\n", Dialect::M80).refused.empty());
}

// MACRO-80 and as85 both take a backslash in a string as itself: the line
// converts as written, with a note that names it; other dialects say nothing.
TEST(Dialects, BackslashInAMacroEightyStringIsNoted) {
    as85conv::Conversion result = convert("\tnop\n\tdb\t'a\\n',0\n\tdb\t'\\'\n", Dialect::M80);
    ASSERT_TRUE(result.refused.empty());
    EXPECT_EQ(result.text, "\tnop\n\t.ASCII\t/a\\n/\n\t.BYTE\t0\n\t.BYTE\t'\\'\n");
    ASSERT_EQ(result.notes.size(), 2u);
    EXPECT_EQ(result.notes[0].line, 2u);
    EXPECT_EQ(result.notes[1].line, 3u);
    EXPECT_NE(result.notes[0].reason.find("backslash"), std::string::npos);
    EXPECT_TRUE(convert("\tdb\t'a\\n',0\n", Dialect::Intel).notes.empty());
    EXPECT_TRUE(convert("\tif\t0\n\tdb\t'\\'\n\tendif\n", Dialect::M80).notes.empty());
}

// A comment aligned with blanks keeps its column; one blank always stays.
TEST(Text, CommentsKeepTheirColumn) {
    const ConversionCase cases[] = {
        {"        LXI     H,0     ; c\n", "        LXI     HL,0    ; c\n"},
        {"        PUSH    PSW ; c\n", "        PUSH    AF  ; c\n"},
        {"        LXI     H,0 ; c\n", "        LXI     HL,0 ; c\n"},
        {"        MVI     A,10    ; c\n", "        MVI     A,10.   ; c\n"},
        {"\tLXI\tH,0\t; c\n", "\tLXI\tHL,0\t; c\n"},
        // A word that grows or shrinks before blanks keeps the next one in its column.
        {"LOOP    JMP     LOOP\n", "LOOP:   JMP     LOOP\n"},
        {"N       EQU     5       ; c\n", "N       =       5       ; c\n"},
        {"S:      NOP\n        END     S\n", "S:      NOP\n        .END    S\n"},
        {"X DB 1\n", "X: .BYTE 1\n"},
    };
    for (const ConversionCase& c : cases) check(c);
}

TEST(Dialects, CpmCommentLines) {
    check({"* a comment, in CP/M\n\tNOP\n", ";* a comment, in CP/M\n\tNOP\n", Dialect::Cpm});
}

TEST(Dialects, MacroEightyDirectivesAndStrings) {
    check({"\t.8080\n\taseg\n\torg\t100h\nstart::\tdefb\t\"ok\"\nx\t=\t3\n\tdefw\tstart\n",
           ";\t.8080\n;\taseg\n\t. = 100H\nstart:\t.ASCII\t/ok/\nx\t=\t3\n\t.WORD\tstart\n", Dialect::M80});
}

TEST(Text, EndsAtCtrlZAsACpmFileDoes) {
    check({"\tNOP\n\x1A\x1A\x1A", "\tNOP\n"});
    check({"\tNOP\n\x1A\tHLT\n", "\tNOP\n"});
}

// A file of carriage returns without line feeds is read line by line, and
// written with the line feeds as85 ends its lines at.
TEST(Text, CarriageReturnsAloneEndLines) {
    check({"\tNOP\r\tRET\r", "\tNOP\n\tRET\n"});
    check({"\tNOP\r\tRET", "\tNOP\n\tRET"});
}

}  // namespace

// A string with bytes beside it is written as .ASCII and .BYTE parts, each
// on a line of its own; the first keeps the label and the comment, the others
// stand where the operation stood.
TEST(Data, StringsWithBytesBesideThemBecomeAsciiAndByteParts) {
    const ConversionCase cases[] = {
        {"MSG:\tDB\t'Hello',13,10,'$'\t; greeting\n", "MSG:\t.ASCII\t/Hello/\t; greeting\n\t.BYTE\t13.,10.,'$'\n"},
        {"MSG     DB      'OK',0DH,0AH,0\n", "MSG:    .ASCII  /OK/\n        .BYTE   0DH,0AH,0\n"},
        {"\tDB\t0,'AB',1,'C','D'\r\n", "\t.BYTE\t0\r\n\t.ASCII\t/AB/\r\n\t.BYTE\t1\r\n\t.ASCII\t/CD/\r\n"},
        // A byte no .ASCII text can carry, or that would not show, is its number.
        {"\tDB\t'a\fb'\n", "\t.BYTE\t'a',0CH,'b'\n"},
        {"\tDB\t'ab\x1B[H'\n", "\t.ASCII\t/ab/\n\t.BYTE\t1BH\n\t.ASCII\t/[H/\n"},
        // A text that holds every delimiter is written a character at a time.
        {"\tDB\t'/\"|!#%&*+-:=?@^~'''\n", "\t.BYTE\t'/','\"','|','!','#','%','&','*','+','-',':','=','?','@','^','~','''\n"},
    };
    for (const ConversionCase& c : cases) check(c);
}

std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

// Data longer than a line of as85 goes on over lines of the same kind; the
// bytes are those of the source.
TEST(Data, LongerThanALineGoesOnOverLines) {
    struct Long {
        std::string source;
        std::string bytes;  // placed from 0100H
        Dialect dialect;
    };
    const Long cases[] = {
        {"\tORG\t100H\n\tDB\t'" + std::string(1015, 'x') + "',0\n", std::string(1015, 'x') + '\0', Dialect::Intel},
        {"\torg\t100h\n\tds\t400,0ffh\n", std::string(400, '\xFF'), Dialect::M80},
        {"\tORG\t100H\n\tDB\t1" + repeated(",10", 299) + "\n",
         "\x01" + std::string(299, '\x0A'), Dialect::Intel},
    };
    for (const Long& c : cases) {
        as85conv::Conversion conversion = convert(c.source, c.dialect);
        ASSERT_TRUE(conversion.refused.empty()) << conversion.refused[0].reason;
        EXPECT_GT(std::count(conversion.text.begin(), conversion.text.end(), '\n'), 2);
        as85convtest::Memory expected;
        for (std::size_t i = 0; i < c.bytes.size(); ++i) expected[0x100 + static_cast<unsigned>(i)] = static_cast<unsigned char>(c.bytes[i]);
        EXPECT_EQ(as85convtest::placedBytes(as85convtest::convertAndAssemble(c.source, c.dialect)), expected);
    }
}

namespace {

// The Intel family computes in 16 bits and says nothing when a value passes
// FFFFH; the converter writes the same value and says so in a note.
TEST(Data, ValuesPastFFFFHWrapAsTheSourceAssemblerComputesThemWithANote) {
    const std::string source = "\tORG\t100H\n\tDW\t0FFFFH+2\n\tDB\t0FFH*101H+2\n\tDW\t0-1,8000H SHL 1\n";
    as85conv::Conversion result = convert(source, Dialect::Intel);
    ASSERT_TRUE(result.refused.empty()) << result.refused[0].reason;
    // 0FFFFH+2 is 10001H, 0FFH*101H+2 is 10001H, 8000H SHL 1 is 10000H: each
    // taken modulo 10000H; 0-1 is the usual way to write 0FFFFH.
    as85convtest::Memory expected = {{0x100, 0x01}, {0x101, 0x00}, {0x102, 0x01},
                                     {0x103, 0xFF}, {0x104, 0xFF}, {0x105, 0x00}, {0x106, 0x00}};
    EXPECT_EQ(as85convtest::placedBytes(as85convtest::convertAndAssemble(source, Dialect::Intel)), expected);
    ASSERT_EQ(result.notes.size(), 3u);
    EXPECT_EQ(result.notes[0].line, 2u);
    EXPECT_NE(result.notes[0].reason.find("'0FFFFH+2' passes FFFFH"), std::string::npos) << result.notes[0].reason;
    EXPECT_NE(result.notes[0].reason.find("takes it as 1"), std::string::npos) << result.notes[0].reason;
    EXPECT_EQ(result.notes[1].line, 3u);
    EXPECT_EQ(result.notes[2].line, 4u);
    EXPECT_NE(result.notes[2].reason.find("'8000H SHL 1'"), std::string::npos) << result.notes[2].reason;
}

}  // namespace
