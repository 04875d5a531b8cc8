// The debugger driven through its input stream: breakpoints by label,
// continue, step, step over a CALL, registers and memory shown and set, an
// interrupt raised by hand, errors that keep the session going, and quit.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.h"

using simtest::lines;
using simtest::listingOf;
using simtest::runSim;

namespace {

// 8085 states: LXI 10, CALL 18, MVI 7, RET 10, INR 4, HLT 5.
const char* const Caller =
    "        .ABS\n"
    "        . = 1000H\n"
    "START:  LXI SP,1100H\n"
    "        CALL SETB\n"
    "        INR B\n"
    "        HLT\n"
    "SETB:   MVI B,41H\n"
    "        RET\n"
    "        .END START\n";

bool has(const std::vector<std::string>& shown, const std::string& line) {
    return std::find(shown.begin(), shown.end(), line) != shown.end();
}

TEST(Debugger, ListsAroundPcAtStartAndShowsAPrompt) {
    auto run = runSim({"-i", "-q", listingOf(Caller)}, "quit\n");
    EXPECT_EQ(run.status, 0) << run.err;
    auto shown = lines(run.out);
    EXPECT_TRUE(has(shown, "> 1000  31 00 11  START: LXI SP,1100H")) << run.out;
    EXPECT_TRUE(has(shown, "  1003  CD 08 10  CALL SETB")) << run.out;
    EXPECT_TRUE(has(shown, "  1008  06 41     SETB: MVI B,41H")) << run.out;
    EXPECT_EQ(shown.back(), "(as85sim) ");
}

// After a command the debugger shows the state it left, as regs does: next
// over CALL SETB shows B=41H set by the routine and SP back at 1100H.
TEST(Debugger, StepOverACallRunsItWholeAndShowsTheStateAfterIt) {
    auto run = runSim({"-i", "-q", listingOf(Caller)}, "step\nnext\nregs\nq\n");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> expected = {
        "(as85sim)         10  1000  31 00 11  A=00 BC=0000 DE=0000 HL=0000 SP=1100 --------  START: LXI SP,1100H",
        "next  1003  CD 08 10  CALL SETB",
        "(as85sim) PC=1006 A=00 BC=4100 DE=0000 HL=0000 SP=1100 --------",
        "next  1006  04        INR B",
        "(as85sim) PC=1006 A=00 BC=4100 DE=0000 HL=0000 SP=1100 --------",
        "4 instructions, 45 T-states; interrupts disabled",
        "(as85sim) ",
    };
    auto shown = lines(run.out);
    ASSERT_GE(shown.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(shown.end() - static_cast<long>(expected.size()), shown.end()), expected)
        << run.out;
}

// The fault: next read a return address off the stack after one step, so
// over a call not made it ran the program to its end. Made or not, on
// either model, next stops at 2009H; only the call made runs SUB1 (D=4).
TEST(Debugger, NextOverAConditionalCallStopsAfterItTakenOrNot) {
    const std::string source =
        "        .ABS\n        . = 2000H\n"
        "START:  LXI SP,3000H\n        MVI A,{A}\n        ORA A\n        CZ SUB1\n        MVI B,2\n"
        "        MVI C,3\n        HLT\nSUB1:   MVI D,4\n        RET\n        .END START\n";
    struct Case {
        const char* cpu;
        const char* a;  // 0 sets Z: the call is made
        const char* de;
    };
    for (const Case& c : {Case{"8085", "1", "0000"}, Case{"8085", "0", "0400"}, Case{"8080", "1", "0000"},
                          Case{"8080", "0", "0400"}}) {
        std::string program = source;
        program.replace(program.find("{A}"), 3, c.a);
        auto run = runSim({"-i", "-q", "--cpu", c.cpu, listingOf(program)}, "b 2006\nc\nn\nq\n");
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string after = std::string("(as85sim) PC=2009 A=0") + c.a + " BC=0000 DE=" + c.de + " HL=0000 SP=3000";
        EXPECT_NE(run.out.find(after), std::string::npos) << c.cpu << " A=" << c.a << "\n" << run.out;
        EXPECT_TRUE(has(lines(run.out), "next  2009  06 02     MVI B,02H")) << run.out;
    }
}

// The fault: step stored the blank line as the command to repeat, and the
// next empty line found no command in it and crashed.
TEST(Debugger, BlankLineAfterARepeatableCommandRepeatsIt) {
    auto run = runSim({"-i", "-q", listingOf(Caller)}, "s\n \n\nq\n");
    EXPECT_EQ(run.status, 0) << run.err;
    // LXI, CALL and MVI B,41H: three steps.
    EXPECT_TRUE(has(lines(run.out), "next  100A  C9        RET")) << run.out;
}

// The fault: mem ADDR showed ADDR to ADDR+15, which wraps at the top.
TEST(Debugger, MemoryAtTheTopOfMemoryEndsThere) {
    auto run = runSim({"-i", "-q", listingOf(Caller)}, "m 0FFF8H\nq\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(lines(run.out), "(as85sim) FFF8  00 00 00 00 00 00 00 00" + std::string(25, ' ') + "  ........"))
        << run.out;
}

TEST(Debugger, BreakpointByLabelContinueAndSetThenShowMemory) {
    const std::string commands =
        "break SETB\ncontinue\nset B=7\nregs\nset 1100=AB\nset 1100=0AB,0CD\nmem 1100 1101\ntrace on\nc\ndelete SETB\nbreak\nquit\n";
    auto run = runSim({"-i", "--expect", "B=42", listingOf(Caller)}, commands);
    EXPECT_EQ(run.status, 0) << run.err;
    auto shown = lines(run.out);
    EXPECT_TRUE(has(shown, "(as85sim) breakpoint at 1008 (SETB)")) << run.out;
    EXPECT_TRUE(has(shown, "next  1008  06 41     SETB: MVI B,41H")) << run.out;
    EXPECT_TRUE(has(shown, "(as85sim) B=07")) << run.out;
    EXPECT_TRUE(has(shown, "(as85sim) PC=1008 A=00 BC=0700 DE=0000 HL=0000 SP=10FE --------")) << run.out;
    EXPECT_TRUE(has(shown, "(as85sim) ? 1100 takes a byte (0 to 0FFH), not 'AB'")) << run.out;
    EXPECT_TRUE(has(shown, "(as85sim) 1100=AB,CD")) << run.out;
    EXPECT_TRUE(has(shown, "(as85sim) 1100  AB CD" + std::string(45, ' ') + "..")) << run.out;
    // Going on from the breakpoint, MVI B,41H and INR B run to the HLT,
    // traced: LXI 10 + CALL 18 + MVI 7 = 35 states.
    EXPECT_TRUE(has(shown, "(as85sim)         35  1008  06 41     A=00 BC=4100 DE=0000 HL=0000 SP=10FE --------  "
                           "SETB: MVI B,41H"))
        << run.out;
    EXPECT_TRUE(has(shown, "halted with interrupts disabled")) << run.out;
    EXPECT_TRUE(has(shown, "(as85sim) breakpoint at 1008 removed")) << run.out;
    EXPECT_TRUE(has(shown, "(as85sim) no breakpoints")) << run.out;
}

TEST(Debugger, RaisesAnInterruptByHand) {
    // TRAP is taken even with interrupts disabled: to 0024H, where B is set.
    const char* source = "        .ABS\n        . = 0024H\n        MVI B,24H\n        HLT\n"
                         "        . = 0100H\nSTART:  LXI SP,0200H\n        HLT\n        .END START\n";
    auto run = runSim({"-i", "-q", "--expect", "B=24", listingOf(source)}, "irq trap\nc\nq\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(has(lines(run.out), "(as85sim) TRAP raised")) << run.out;
}

TEST(Debugger, EndOfInputQuitsAndHelpListsTheCommands) {
    auto run = runSim({"-i", "-q", listingOf(Caller)}, "help\nfrobnicate\n");
    EXPECT_EQ(run.status, 0) << run.err;
    for (const char* command : {"step", "next", "continue", "break", "delete", "regs", "set", "mem", "list", "irq",
                                "quit"}) {
        EXPECT_NE(run.out.find(std::string(command)), std::string::npos) << command;
    }
    EXPECT_NE(run.out.find("? unknown command 'frobnicate'"), std::string::npos) << run.out;
}

}  // namespace
