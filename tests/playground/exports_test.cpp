// The C functions the page calls: each returned string stays valid until the
// next call of the same function, whatever else is called in between; the
// JSON replies escape what JSON requires; a budget of any double is safe.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "playground/exports.h"
#include "playground/json.h"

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
