// The programs in examples/ are what a new user assembles first, so each must
// assemble without a letter, and to the right bytes at the right addresses.
// The expected rows below were worked out by hand from the 8085 opcode table
// and the addresses the sources set; each is listing columns 3 to 16 of a
// line that carries bytes (address, section mark, the three byte fields,
// relocation mark), with the blanks at its end dropped. The expected hex file
// is the same bytes in order, sixteen to a line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/assemble.h"

namespace {

struct Example {
    const char* file;
    std::vector<std::string> rows;     // one per listing line with bytes
    std::vector<std::string> symbols;  // cells the symbol table must show
};

void PrintTo(const Example& example, std::ostream* out) {
    *out << example.file;
}

std::string withoutTrailingBlanks(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Listing columns 3 to 16 of every body line that carries a byte.
std::vector<std::string> byteRows(const as85test::Assembly& run) {
    std::vector<std::string> rows;
    for (const std::string& line : as85test::bodyLines(run)) {
        if (line.size() < 16 || line.substr(7, 8).find_first_not_of(' ') == std::string::npos) continue;
        rows.push_back(withoutTrailingBlanks(line.substr(2, 14)));
    }
    return rows;
}

// The hex file those rows make: their byte pairs in order, 32 digits a line.
std::string hexFileOf(const std::vector<std::string>& rows) {
    std::string digits;
    for (const std::string& row : rows) {
        for (std::size_t field : {5u, 8u, 11u}) {
            if (field + 1 < row.size() && row[field] != ' ') digits += row.substr(field, 2);
        }
    }
    std::string file;
    for (std::size_t at = 0; at < digits.size(); at += 32) file += digits.substr(at, 32) + "\r\n";
    return file;
}

// The program's instructions with their bytes, line by line.
const Example Examples[] = {
    {"add.asm",
     {
         "2000 2A 50 20",  // START: LHLD FIRST
         "2003 EB",        //        XCHG
         "2004 2A 52 20",  //        LHLD SECOND
         "2007 19",        //        DAD DE
         "2008 22 54 20",  //        SHLD TOTAL
         "200B 76",        //        HLT
         "2050 00 00",     // FIRST:  .WORD 0
         "2052 00 00",     // SECOND: .WORD 0
         "2054 00 00",     // TOTAL:  .WORD 0
     },
     {" 2050  FIRST", " 2052  SECOND", " 2000  START", " 2054  TOTAL"}},

    {"multiply.asm",
     {
         "1000 31 2B 10",  // START: LXI SP,STACK
         "1003 11 34 12",  //        LXI DE,1234H
         "1006 3E 0A",     //        MVI A,10.
         "1008 CD 0F 10",  //        CALL MUL16
         "100B 22 21 10",  //        SHLD RESULT
         "100E 76",        //        HLT
         "100F 21 00 00",  // MUL16: LXI HL,0
         "1012 06 08",     //        MVI B,8
         "1014 0F",        // NEXT:  RRC
         "1015 D2 19 10",  //        JNC SKIP
         "1018 19",        //        DAD DE
         "1019 EB",        // SKIP:  XCHG
         "101A 29",        //        DAD HL
         "101B EB",        //        XCHG
         "101C 05",        //        DCR B
         "101D C2 14 10",  //        JNZ NEXT
         "1020 C9",        //        RET
         "1021 00 00",     // RESULT: .WORD 0
         "1023 00 00 00",  //        .BYTE 0,0,0,0,0,0,0,0
         "1026 00 00 00",
         "1029 00 00",
     },
     {" 100F  MUL16", "=102B  STACK", " 1000  START"}},

    {"bcdadd.asm",
     {
         "2000 11 14 20",  // START: LXI DE,NUM1
         "2003 21 18 20",  //        LXI HL,NUM2
         "2006 0E 04",     //        MVI C,DIGITS/2
         "2008 B7",        //        ORA A
         "2009 1A",        // NEXT:  LDAX DE
         "200A 8E",        //        ADC M
         "200B 27",        //        DAA
         "200C 12",        //        STAX DE
         "200D 13",        //        INX DE
         "200E 23",        //        INX HL
         "200F 0D",        //        DCR C
         "2010 C2 09 20",  //        JNZ NEXT
         "2013 76",        //        HLT
         "2014 78 56 34",  // NUM1:  .BYTE 78H,56H,34H,12H
         "2017 12",
         "2018 99 99 00",  // NUM2:  .BYTE 99H,99H,00H,00H
         "201B 00",
     },
     {"=0008  DIGITS", " 2014  NUM1", " 2018  NUM2"}},

    {"blockmove.asm",
     {
         "2000 31 60 21",  // START: LXI SP,STACK
         "2003 21 00 21",  //        LXI HL,BUFFER
         "2006 1E 20",     //        MVI E,FILLER
         "2008 73",        // FILL:  MOV M,E
         "2009 23",        //        INX HL
         "200A 7D",        //        MOV A,L
         "200B FE 20",     //        CPI L(BUFEND)
         "200D C2 08 20",  //        JNZ FILL
         "2010 7C",        //        MOV A,H
         "2011 FE 21",     //        CPI H(BUFEND)
         "2013 C2 08 20",  //        JNZ FILL
         "2016 21 31 20",  //        LXI HL,TEXT
         "2019 11 00 21",  //        LXI DE,BUFFER
         "201C 01 0B 00",  //        LXI BC,TXTLEN
         "201F CD 23 20",  //        CALL MOVE
         "2022 76",        //        HLT
         "2023 78",        // MOVE:  MOV A,B
         "2024 B1",        //        ORA C
         "2025 C8",        //        RZ
         "2026 7E",        // MLOOP: MOV A,M
         "2027 12",        //        STAX DE
         "2028 23",        //        INX HL
         "2029 13",        //        INX DE
         "202A 0B",        //        DCX BC
         "202B 78",        //        MOV A,B
         "202C B1",        //        ORA C
         "202D C2 26 20",  //        JNZ MLOOP
         "2030 C9",        //        RET
         "2031 48 65 6C",  // TEXT:  .ASCII "Hello, 8085"
         "2034 6C 6F 2C",
         "2037 20 38 30",
         "203A 38 35",
     },
     {"=2100  BUFFER", "=2120  BUFEND", "=0020  FILLER", "=2160  STACK", "=000B  TXTLEN"}},

    {"serial.asm",
     {
         "2000 31 94 20",  // START: LXI SP,STACK
         "2003 3E C0",     //        MVI A,SOE+SODHI
         "2005 30",        //        SIM
         "2006 21 62 20",  //        LXI HL,GREET
         "2009 CD 16 20",  //        CALL PUTS
         "200C CD 3E 20",  // ECHO:  CALL GETCH
         "200F 4F",        //        MOV C,A
         "2010 CD 21 20",  //        CALL PUTCH
         "2013 C3 0C 20",  //        JMP ECHO
         "2016 7E",        // PUTS:  MOV A,M
         "2017 B7",        //        ORA A
         "2018 C8",        //        RZ
         "2019 4F",        //        MOV C,A
         "201A CD 21 20",  //        CALL PUTCH
         "201D 23",        //        INX HL
         "201E C3 16 20",  //        JMP PUTS
         "2021 3E 40",     // PUTCH: MVI A,SOE
         "2023 30",        //        SIM
         "2024 CD 5B 20",  //        CALL BITDLY
         "2027 06 08",     //        MVI B,8
         "2029 79",        // PBIT:  MOV A,C
         "202A 0F",        //        RRC
         "202B 4F",        //        MOV C,A
         "202C E6 80",     //        ANI SODHI
         "202E F6 40",     //        ORI SOE
         "2030 30",        //        SIM
         "2031 CD 5B 20",  //        CALL BITDLY
         "2034 05",        //        DCR B
         "2035 C2 29 20",  //        JNZ PBIT
         "2038 3E C0",     //        MVI A,SOE+SODHI
         "203A 30",        //        SIM
         "203B C3 5B 20",  //        JMP BITDLY
         "203E 20",        // GETCH: RIM
         "203F B7",        //        ORA A
         "2040 FA 3E 20",  //        JM GETCH
         "2043 16 2B",     //        MVI D,BITCNT/2   (86 / 2 = 43 = 2BH)
         "2045 CD 5D 20",  //        CALL DELAY
         "2048 06 08",     //        MVI B,8
         "204A CD 5B 20",  // GBIT:  CALL BITDLY
         "204D 20",        //        RIM
         "204E 17",        //        RAL
         "204F 79",        //        MOV A,C
         "2050 1F",        //        RAR
         "2051 4F",        //        MOV C,A
         "2052 05",        //        DCR B
         "2053 C2 4A 20",  //        JNZ GBIT
         "2056 CD 5B 20",  //        CALL BITDLY
         "2059 79",        //        MOV A,C
         "205A C9",        //        RET
         "205B 16 56",     // BITDLY: MVI D,BITCNT  (86. = 56H)
         "205D 15",        // DELAY: DCR D
         "205E C2 5D 20",  //        JNZ DELAY
         "2061 C9",        //        RET
         "2062 38 30 38",  // GREET: .ASCII "8085 says hello"
         "2065 35 20 73",
         "2068 61 79 73",
         "206B 20 68 65",
         "206E 6C 6C 6F",
         "2071 0D 0A 00",  //        .BYTE 0DH,0AH,0
     },
     {"=0056  BITCNT", "=0040  SOE", "=0080  SODHI", "=2094  STACK"}},

    // '"' after the address: relocatable section; after the bytes: the
    // line's 16-bit operand is relocatable or external.
    {"sections.asm",
     {
         "0000 F3",              // RESET: DI
         "0001 C3 00 00\"",      //        JMP MAIN
         "003C C3 12 00\"",      //        JMP TICK
         "0000\"31 42 00\"",     // MAIN:  LXI SP,STACK
         "0003\"3E 0B",          //        MVI A,0BH
         "0005\"30",             //        SIM
         "0006\"FB",             //        EI
         "0007\"3A 1D 00\"",     // IDLE:  LDA COUNT
         "000A\"D3 21",          //        OUT LEDS
         "000C\"CD 00 00\"",     //        CALL SHOW (external)
         "000F\"C3 07 00\"",     //        JMP IDLE
         "0012\"F5",             // TICK:  PUSH AF
         "0013\"3A 1D 00\"",     //        LDA COUNT
         "0016\"3C",             //        INR A
         "0017\"32 1D 00\"",     //        STA COUNT
         "001A\"F1",             //        POP AF
         "001B\"FB",             //        EI
         "001C\"C9",             //        RET
         "001D\"00",             // COUNT: .BYTE 0
         "001E\"00 00   \"",     // TABLE: .WORD MAIN, TICK
         "0020\"12 00   \"",
     },
     {"=001E  CODELEN", " 001D\" COUNT", "=0021  LEDS", " 0000\" MAIN", " 0000  RESET", "=0000E SHOW",
      "=0042\" STACK", " 0012\" TICK"}},
};

class ExampleProgram : public testing::TestWithParam<Example> {};

TEST_P(ExampleProgram, AssemblesWithoutErrorsToTheWorkedOutBytes) {
    const Example& example = GetParam();
    std::string source = as85test::readFile(std::string(AS85_EXAMPLES_DIR) + "/" + example.file);
    ASSERT_FALSE(source.empty()) << "cannot read examples/" << example.file;

    as85test::Assembly run = as85test::assemble(source, example.file);

    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.console.ends_with("\r\n No errors.\r\n")) << run.console;
    EXPECT_TRUE(run.listing.ends_with("\r\n No errors.\r\n\r\n"));
    EXPECT_EQ(byteRows(run), example.rows);
    EXPECT_EQ(run.hex, hexFileOf(example.rows));

    std::string table;
    for (const std::string& line : as85test::symbolLines(run)) table += line + "\n";
    for (const std::string& cell : example.symbols) {
        EXPECT_NE(table.find(cell), std::string::npos) << "no cell \"" << cell << "\" in\n" << table;
    }
}

std::string exampleName(const testing::TestParamInfo<Example>& info) {
    std::string name = info.param.file;
    return name.substr(0, name.find('.'));
}

INSTANTIATE_TEST_SUITE_P(Examples, ExampleProgram, testing::ValuesIn(Examples), exampleName);

// The text of the first fenced block after the given words, one entry a line.
std::vector<std::string> fencedBlockAfter(const std::string& text, const std::string& words) {
    std::vector<std::string> lines;
    std::size_t at = text.find(words);
    if (at == std::string::npos) return lines;
    std::size_t open = text.find("```\n", at);
    std::size_t close = open == std::string::npos ? open : text.find("\n```", open + 3);
    if (close == std::string::npos) return lines;
    for (std::size_t line = open + 4; line <= close; line = text.find('\n', line) + 1) {
        lines.push_back(text.substr(line, text.find('\n', line) - line));
    }
    return lines;
}

// The guide shows the listing and hex file of the first example; they must
// be what the program writes, line for line ("..." leaves lines out).
TEST(Guide, ShowsTheRealListingAndHexFileOfTheFirstExample) {
    std::string guide = as85test::readFile(AS85_GUIDE);
    std::string source = as85test::readFile(std::string(AS85_EXAMPLES_DIR) + "/multiply.asm");
    as85test::Assembly run = as85test::assemble(source, "multiply.asm");
    std::vector<std::string> listing = as85test::crlfLines(run.listing);

    std::vector<std::string> excerpt = fencedBlockAfter(guide, "The listing of `examples/multiply.asm`");
    ASSERT_GT(excerpt.size(), 10u);
    std::size_t next = 0;
    for (const std::string& line : excerpt) {
        if (line == "...") continue;
        while (next < listing.size() && listing[next] != line) ++next;
        ASSERT_LT(next, listing.size()) << "not in the listing, or out of order: \"" << line << "\"";
        ++next;
    }

    std::string hex;
    for (const std::string& line : fencedBlockAfter(guide, "The hex file holds")) hex += line + "\r\n";
    EXPECT_EQ(hex, run.hex);
}

}  // namespace
