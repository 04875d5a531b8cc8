// The C functions the page calls: each returned string stays valid until the
// next call of the same function, whatever else is called in between; the
// JSON replies escape what JSON requires; a budget of any double is safe.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "playground/exports.h"
#include "playground/json.h"
#include "sim/descriptions.h"

namespace {

// Writes 3, 2 and 1 to port 1, then halts: on the 8085 MVI takes 7
// T-states, OUT 10, DCR 4, JNZ 10 taken and 7 not, so the OUTs end at T-states
// 17, 41 and 65.
const char* const Counter =
    "        MVI A,3\n"
    "LOOP:   OUT 1\n"
    "        DCR A\n"
    "        JNZ LOOP\n"
    "        HLT\n"
    "        .END\n";

TEST(Exports, EachStringStaysValidUntilTheNextCallOfItsOwnFunction) {
    ASSERT_EQ(pg_assemble("        JMP NOWHERE\n        .END\n", "BAD.ASM"), 0);
    const char* listing = pg_assembly_part(1);
    const std::string listingSeen = listing;
    const char* refused = pg_load(8085);  // a listing with an error letter is refused
    const std::string refusedSeen = refused;
    ASSERT_FALSE(refusedSeen.empty());

    ASSERT_EQ(pg_assemble(Counter, "COUNTER.ASM"), 0);
    (void)pg_state();
    (void)pg_events();
    EXPECT_EQ(listing, listingSeen) << "pg_assemble changed the string of pg_assembly_part";
    EXPECT_EQ(refused, refusedSeen) << "pg_state or pg_events wrote over pg_load's string";

    const char* loaded = pg_load(8085);
    const char* state = pg_state();
    const std::string stateSeen = state;
    ASSERT_EQ(pg_run(1000), 1);
    const char* events = pg_events();
    const std::string eventsSeen = events;
    EXPECT_EQ(eventsSeen, "17 1 3\n41 1 2\n65 1 1\n");
    EXPECT_EQ(state, stateSeen) << "pg_events wrote over pg_state's string";
    EXPECT_STREQ(loaded, "");
    (void)pg_state();
    EXPECT_EQ(events, eventsSeen) << "pg_state wrote over pg_events' string";

    ASSERT_EQ(pg_convert("        LXI H,1\n", "intel"), 0);
    const char* converted = pg_conversion();
    const std::string convertedSeen = converted;
    ASSERT_EQ(pg_convert("        LXI D,2\n", "intel"), 0);
    EXPECT_EQ(converted, convertedSeen) << "pg_convert changed the string of pg_conversion";
    EXPECT_STREQ(pg_conversion(), "        LXI DE,2\n");
}

// The editor's map from listing lines to source lines: the symbol table
// shows none, a .BYTE of five bytes takes a continuation line for its last
// two (three bytes a line), which shows the same source line.
TEST(Exports, EachListingLineNamesTheSourceLineItShows) {
    ASSERT_EQ(pg_assemble("; bytes\n        .ABS\n        . = 100H\nDATA:   .BYTE 1,2,3,4,5\n        NOP\n        .END\n",
                          "MAP.ASM"),
              0);
    std::vector<std::string> listing;
    std::istringstream listingText(pg_assembly_part(1));
    for (std::string line; std::getline(listingText, line);) listing.push_back(line);
    std::vector<std::size_t> map;
    std::istringstream mapText(pg_line_map());
    for (std::size_t line = 0; mapText >> line;) map.push_back(line);
    map.resize(listing.size());

    std::size_t data = 0;
    while (data < listing.size() && listing[data].find("DATA:") == std::string::npos) ++data;
    ASSERT_LT(data + 2, listing.size());
    EXPECT_EQ(map[0], 0U) << "the symbol table shows no source line";
    EXPECT_EQ(map[data], 4U);
    EXPECT_EQ(map[data + 1], 4U) << "the continuation line of .BYTE: " << listing[data + 1];
    EXPECT_NE(listing[data + 2].find("NOP"), std::string::npos);
    EXPECT_EQ(map[data + 2], 5U);
    EXPECT_EQ(map[data - 1], 3U);
}

// Hover text: a number by the source's rule, in hex, decimal and binary; a
// name from the last assembly's symbol table.
TEST(Exports, HoverGivesANumbersValueAndANamesDefinition) {
    ASSERT_EQ(pg_assemble("        .ABS\n        . = 100H\nDATA:   NOP\nSIZE = 12.\n        JMP FAR\n        .END\n",
                          "HOVER.ASM"),
              0);
    const struct {
        const char* word;
        const char* text;
    } cases[] = {
        {"0FFH", "`00FFH` = 255. = `0000 0000 1111 1111#`"},
        {"12.", "`000CH` = 12. = `0000 0000 0000 1100#`"},
        {"377Q", "`00FFH` = 255. = `0000 0000 1111 1111#`"},
        {"101#", "`0005H` = 5. = `0000 0000 0000 0101#`"},
        {"10000H", "too large for 16 bits: the assembler keeps the low 16 bits, `0000H` = 0. = `0000 0000 0000 0000#`"},
        {"data", "**DATA** (label) `0100H` = 256. = `0000 0001 0000 0000#`"},
        {"SIZE", "**SIZE** = `000CH` = 12. = `0000 0000 0000 1100#`"},
        {"FAR", "**FAR**: never defined"},
        {"ELSEWHERE", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_STREQ(pg_hover(c.word), c.text) << c.word;
    // A mnemonic or directive, in any case, has the editors' description.
    for (const char* word : {"mvi", ".ASCII"}) {
        EXPECT_NE(sim::describeWord(word), "") << word;
        EXPECT_EQ(pg_hover(word), sim::describeWord(word)) << word;
    }
}

TEST(Exports, AConversionNamesTheSourceLineOfEachOfItsLines) {
    ASSERT_EQ(pg_convert("        ORG 100H\n\n        LXI H,1\n", "intel"), 0);
    EXPECT_STREQ(pg_conversion_lines(), "1 2 3");
}

TEST(Exports, ABudgetThatIsNoCountOfTStatesRunsNothingAndAHugeOneRunsToTheEnd) {
    ASSERT_EQ(pg_assemble("        CALL SUB\n        HLT\nSUB:    RET\n        .END\n", "CALLS.ASM"), 0);
    const struct {
        double budget;
        int run;       // 4 the budget spent, 1 halted
        int stepOver;  // 4 the budget spent, 3 returned from the call
    } cases[] = {
        {-1.0, 4, 4},
        {-std::numeric_limits<double>::infinity(), 4, 4},
        {std::nan(""), 4, 4},
        {0.0, 4, 4},
        {1e300, 1, 3},
        {std::numeric_limits<double>::infinity(), 1, 3},
        {18446744073709551616.0, 1, 3},  // 2^64, one past the largest count
    };
    for (const auto& c : cases) {
        ASSERT_STREQ(pg_load(8085), "");
        EXPECT_EQ(pg_run(c.budget), c.run) << c.budget;
        ASSERT_STREQ(pg_load(8085), "");
        EXPECT_EQ(pg_step_over(c.budget), c.stepOver) << c.budget;
    }
}

TEST(Json, QuotesBackslashesAndControlCharactersAreEscaped) {
    const struct {
        const char* text;
        const char* json;
    } cases[] = {
        {"MOV A,B", "\"MOV A,B\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"a\\b", "\"a\\\\b\""},
        {"\x01\t\n\x1F", "\"\\u0001\\u0009\\u000A\\u001F\""},
        {"\x7F", "\"\x7F\""},
    };
    for (const auto& c : cases) {
        std::string json;
        playground::appendJsonString(json, c.text);
        EXPECT_EQ(json, c.json) << c.text;
    }
}

}  // namespace

namespace {

// In the routines, the stack names each return address by the call that
// pushed it as the listing writes it: the call's own label first, and the
// routine's name for its address; an address with no label stays a
// number. After LXI SP, CALL OUTER at FIRST (2003H) and, at OUTER, a CALL
// to 2010H, which has no label.
TEST(Exports, TheStackNamesEachCallAsTheListingDoes) {
    ASSERT_EQ(pg_assemble("        .ABS\n        . = 2000H\n        LXI SP,2100H\nFIRST:  CALL OUTER\n        HLT\n"
                          "        . = 2008H\nOUTER:  CALL 2010H\n        RET\n        . = 2010H\n        NOP\n"
                          "        RET\n        .END 2000H\n",
                          "CALLS.ASM"),
              0);
    ASSERT_STREQ(pg_load(8085), "");
    for (int step = 0; step < 3; ++step) pg_step();  // LXI, CALL OUTER, CALL 2010H
    const std::string stack = pg_stack(2);
    EXPECT_NE(stack.find("\"next\":\"OUTER: CALL 2010H\""), std::string::npos) << stack;
    EXPECT_NE(stack.find("\"next\":\"FIRST: CALL OUTER\""), std::string::npos) << stack;
}

// The page has no command line: a listing with errors is refused with what
// to do there, not with the command line's --force.
TEST(Exports, AListingWithErrorsIsRefusedWithoutTheCommandLinesWayOut) {
    ASSERT_EQ(pg_assemble("        JMP NOWHERE\n        .END\n", "BAD.ASM"), 0);
    const std::string refused = pg_load(8085);
    EXPECT_NE(refused.find("1 line(s) with an error letter: correct the source and assemble it again"),
              std::string::npos) << refused;
    EXPECT_EQ(refused.find("--force"), std::string::npos) << refused;
    // Nor does the Intel HEX file offer it. The count is on the listing's
    // sixth line: NOWHERE in the symbol table, a blank, JMP, .END, a blank.
    EXPECT_STREQ(pg_assembly_part(3), "");
    EXPECT_STREQ(pg_assembly_part(4), "BAD.LST:6: the listing counts 1 line(s) with an error letter: "
                                      "correct the source and assemble it again\n");
}

// An input port reads its list in order, then FFH, as as85sim's --in does;
// a reset reads it from the first byte again. IN and OUT take 10 T-states
// each on the 8085, so the four OUTs end at 20, 40, 60 and 80.
TEST(Exports, AnInputPortReadsItsListThenFFH) {
    ASSERT_EQ(pg_assemble("        .ABS\n        . = 100H\n"
                          "START:  IN 1\n        OUT 2\n        IN 1\n        OUT 2\n"
                          "        IN 1\n        OUT 2\n        IN 3\n        OUT 2\n"
                          "        HLT\n        .END START\n",
                          "PORTS.ASM"),
              0);
    ASSERT_STREQ(pg_load(8085), "");
    EXPECT_STREQ(pg_set_input(1, " 12H, 34."), "");
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_STREQ(pg_inputs(), "[{\"port\":1,\"read\":0,\"bytes\":[18,34]}]") << pass;
        EXPECT_EQ(pg_run(1000), 1) << pass;
        EXPECT_STREQ(pg_events(), "20 2 18\n40 2 34\n60 2 255\n80 2 255\n") << pass;
        EXPECT_STREQ(pg_inputs(), "[{\"port\":1,\"read\":2,\"bytes\":[18,34]}]") << pass;
        pg_reset(8085);
    }
    // A refused list leaves the port as it was; a blank one unsets it.
    EXPECT_STREQ(pg_set_input(1, "12H,FF"),
                 "'FF' is not a number from 0 to 0FFH (hexadecimal, starting with a digit: 0FFH; 10. is ten)");
    EXPECT_STREQ(pg_inputs(), "[{\"port\":1,\"read\":0,\"bytes\":[18,34]}]");
    EXPECT_STREQ(pg_set_input(1, " "), "");
    EXPECT_STREQ(pg_inputs(), "[]");
}

}  // namespace
