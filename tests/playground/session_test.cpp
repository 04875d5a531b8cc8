#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "playground/assembly.h"
#include "playground/exports.h"
#include "playground/session.h"

namespace {

using sim::Ending;

// The assemblies' folder goes when the test process ends.
struct RemoveWorkFolder {
    std::string folder = playground::workFolder();
    ~RemoveWorkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
} removeWorkFolder;

// Assembles source and loads it; the test fails when either step does.
void load(playground::Session& session, const char* source) {
    playground::Assembly assembly = playground::assemble(source, "PROG.ASM");
    ASSERT_NE(assembly.listing.find("No errors."), std::string::npos) << assembly.listing;
    EXPECT_TRUE(session.load(assembly.listing, assembly.listingName, assembly.start, sim::Model::I8085).empty());
}

TEST(StepOver, ACallFromTheSameSiteDeeperDownDoesNotEndIt) {
    playground::Session session;
    load(session, R"(        .ABS
        . = 100H
START:  LXI SP,200H     ; 100
        MVI B,3         ; 103
        CALL DOWN       ; 105
        HLT             ; 108
DOWN:   DCR B           ; 109
        RZ              ; 10A
        CALL DOWN       ; 10B
        RET             ; 10E
        .END START
)");
    while (session.machine.cpu.pc != 0x10B) ASSERT_EQ(session.step(), Ending::Stepped);
    ASSERT_EQ(session.machine.cpu.sp, 0x1FE);
    // The inner calls come back to 10EH too, but with SP below 1FEH.
    EXPECT_EQ(session.stepOver(1000), Ending::Returned);
    EXPECT_EQ(session.machine.cpu.pc, 0x10E);
    EXPECT_EQ(session.machine.cpu.sp, 0x1FE);
    EXPECT_EQ(session.machine.cpu.b, 0);
}

TEST(StepOver, RstRunsItsRoutineAndAnyOtherInstructionIsAStep) {
    playground::Session session;
    load(session, R"(        .ABS
        . = 8H
        MVI A,55H
        RET
        . = 100H
START:  LXI SP,200H     ; 100
        RST 1           ; 103
        MVI B,1         ; 104
        HLT
        .END START
)");
    EXPECT_EQ(session.stepOver(1000), Ending::Stepped);
    EXPECT_EQ(session.machine.cpu.pc, 0x103);
    EXPECT_EQ(session.stepOver(1000), Ending::Returned);
    EXPECT_EQ(session.machine.cpu.pc, 0x104);
    EXPECT_EQ(session.machine.cpu.a, 0x55);
}

// RST 6.5 and 5.5 are levels: a button raises one, and it falls once the
// processor has taken it, so that a handler that enables interrupts again
// runs once per press.
TEST(Interrupts, ALevelRaisedByTheButtonIsServedOnce) {
    for (auto [line, vector] : {std::pair{sim::Line::Rst65, "34H"}, std::pair{sim::Line::Rst55, "2CH"}}) {
        playground::Session session;
        std::string source = std::string("        .ABS\n        . = ") + vector +
                             "\n        INR C\n        EI\n        RET\n"
                             "        . = 100H\nSTART:  LXI SP,200H\n        MVI A,08H\n        SIM\n        EI\n"
                             "SPIN:   JMP SPIN\n        .END START\n";
        load(session, source.c_str());
        EXPECT_EQ(session.run(100), Ending::Budget);
        session.simulator.raise(sim::Interrupt{line, 0, 0});
        EXPECT_EQ(session.run(1000), Ending::Budget);
        EXPECT_EQ(session.machine.cpu.c, 1) << vector;
    }
}

TEST(Load, AListingWithErrorsIsRefusedAndALineWithoutBytesTakesNoBreakpoint) {
    playground::Session session;
    // A program that ran before leaves nothing behind: its bytes and its
    // registers would pass for the faulty source's.
    load(session, "        .ABS\n        . = 100H\n        MVI A,42H\n        HLT\n        .END\n");
    ASSERT_EQ(session.run(100), Ending::Halted);
    ASSERT_EQ(session.machine.cpu.a, 0x42);
    playground::Assembly faulty = playground::assemble("        JMP NOWHERE\n        .END\n", "BAD.ASM");
    // The refusal names the listing as the downloads do, at its line: the
    // count on the sixth (NOWHERE in the symbol table, a blank, JMP, .END, a blank).
    EXPECT_EQ(session.load(faulty.listing, faulty.listingName, faulty.start, sim::Model::I8085),
              std::vector<std::string>{"BAD.LST:6: the listing counts 1 line(s) with an error letter: "
                                       "correct the source and assemble it again"});
    EXPECT_FALSE(session.loaded());
    EXPECT_EQ(session.machine.peek(0x100), 0);
    EXPECT_EQ(session.machine.peek(0x101), 0);
    EXPECT_EQ(session.machine.cpu.a, 0);
    EXPECT_EQ(session.machine.cpu.pc, 0);
    EXPECT_FALSE(session.machine.cpu.halted);

    load(session, "        .ABS\n        . = 100H\n; nothing here\n        NOP\n        .END\n");
    // Listing lines: the empty line after the (empty) symbol table, .ABS, the
    // counter, the comment, then NOP.
    EXPECT_FALSE(session.toggleBreakpoint(4));
    EXPECT_TRUE(session.toggleBreakpoint(5));
    EXPECT_EQ(session.lineAt(0x100), 5U);
    EXPECT_FALSE(session.toggleBreakpoint(5));
}

TEST(Assembly, ANameFromThePageStaysInTheWorkFolderAndMessagesNameOnlyIt) {
    for (const char* name : {"../../ESCAPE.ASM", "/tmp/ESCAPE.ASM", ".."}) {
        playground::Assembly assembly = playground::assemble("        JMP NOWHERE\n        .END\n", name);
        EXPECT_NE(assembly.listing.find("NOWHERE"), std::string::npos) << name;
        EXPECT_EQ(assembly.diagnostics.find(playground::workFolder()), std::string::npos) << assembly.diagnostics;
        EXPECT_EQ(assembly.intelHexRefusals.find(playground::workFolder()), std::string::npos) << assembly.intelHexRefusals;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(playground::workFolder()).parent_path().parent_path() /
                                         "ESCAPE.LST"));
    playground::Assembly named = playground::assemble("        JMP NOWHERE\n        .END\n", "../../ESCAPE.ASM");
    EXPECT_EQ(named.diagnostics.rfind("ESCAPE.ASM:1: error U", 0), 0U) << named.diagnostics;
}

TEST(Convert, GivesTheTextOrEveryRefusalByLine) {
    ASSERT_EQ(pg_convert("        LXI H,1234H\n", "intel"), 0);
    EXPECT_STREQ(pg_conversion(), "        LXI HL,1234H\n");
    // Lines 2 and 3 hold a Z80 instruction and a byte out of range; line 1 alone would convert.
    ASSERT_EQ(pg_convert("        NOP\n        LDIR\n        MVI A,300\n", "m80"), 2);
    const std::string refusals = pg_conversion();
    EXPECT_EQ(refusals.rfind("2: ", 0), 0U) << refusals;
    EXPECT_EQ(pg_convert("", "z80"), -1);
}

// A line converted as written with a note: the page lists the note by its line.
TEST(Convert, GivesTheNotesByLine) {
    ASSERT_EQ(pg_convert("        NOP\n        DB 'a\\n'\n", "m80"), 0);
    const std::string notes = pg_conversion_notes();
    EXPECT_EQ(notes.rfind("2: a backslash in a string", 0), 0U) << notes;
    EXPECT_EQ(std::count(notes.begin(), notes.end(), '\n'), 1) << notes;
    ASSERT_EQ(pg_convert("        NOP\n", "m80"), 0);
    EXPECT_STREQ(pg_conversion_notes(), "");
}

// Nesting deep enough to overflow the stack once reached the page too: it
// is refused by its line there as on the command line.
TEST(Convert, DeepExpressionIsRefusedNotACrash) {
    const std::string deep = "        MVI A," + std::string(6000, '(') + "1" + std::string(6000, ')') + "\n";
    ASSERT_EQ(pg_convert(deep.c_str(), "intel"), 1);
    EXPECT_EQ(std::string(pg_conversion()).rfind("1: the line is longer than the 1024 characters", 0), 0U) << pg_conversion();
    const std::string nested = "        MVI A," + std::string(65, '(') + "1" + std::string(65, ')') + "\n";
    ASSERT_EQ(pg_convert(nested.c_str(), "intel"), 1);
    EXPECT_NE(std::string(pg_conversion()).find("nests deeper than 64"), std::string::npos) << pg_conversion();
}

}  // namespace

namespace {

// The fault: F was stored as the page gave it, so the 8080 could show a
// bit 1 of 0 or a bit 5 of 1, which its F never holds.
TEST(Registers, SettingFKeepsTheModelsFixedBits) {
    ASSERT_EQ(pg_assemble("        NOP\n        .END\n", "PROG.ASM"), 0);
    struct Case {
        int model;
        int given;
        int held;  // 8080: bit 1 reads 1, bits 3 and 5 read 0; 8085: bit 3 reads 0
    };
    for (const Case& c : {Case{8080, 0xFF, 0xD7}, Case{8080, 0x00, 0x02}, Case{8085, 0xFF, 0xF7}, Case{8085, 0x22, 0x22}}) {
        ASSERT_STREQ(pg_load(c.model), "");
        pg_set_register("F", c.given);
        const std::string state = pg_state();
        EXPECT_NE(state.find("\"F\":" + std::to_string(c.held) + ","), std::string::npos) << c.model << ": " << state;
    }
}

}  // namespace
