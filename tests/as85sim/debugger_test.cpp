// The debugger driven through its input stream: breakpoints by label,
// continue, step, step over a CALL, registers and memory shown and set, an
// interrupt raised by hand, errors that keep the session going, and quit.
#include <gtest/gtest.h>

#include <algorithm>

#include "as85sim/addresses.h"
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

namespace {

// The lines of a debugger run from the first that starts with from, count of them.
std::vector<std::string> linesFrom(const std::string& out, const std::string& from, std::size_t count) {
    auto shown = lines(out);
    auto first = std::find_if(shown.begin(), shown.end(), [&](const std::string& l) { return l.rfind(from, 0) == 0; });
    if (first == shown.end()) return {};
    return {first, first + static_cast<long>(std::min<std::size_t>(count, static_cast<std::size_t>(shown.end() - first)))};
}

// A halted processor's PC is past its HLT (the return address an interrupt
// would push); the debugger shows it at the HLT, and list marks the HLT.
TEST(Debugger, AHaltedProcessorIsShownAtItsHlt) {
    auto run = runSim({"-i", "-q", listingOf(Caller)}, "c\nl\nq\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(linesFrom(run.out, "halted with", 2),
              (std::vector<std::string>{"halted with interrupts disabled", "halted  1007  76        HLT"}))
        << run.out;
    EXPECT_TRUE(has(lines(run.out), "> 1007  76        HLT")) << run.out;
}

// restart loads the program again (1100H back to 00) and keeps the
// breakpoint; reset only resets the processor (1100H keeps ABH).
TEST(Debugger, RestartReloadsAndKeepsBreakpointsResetKeepsMemory) {
    auto run = runSim({"-i", "-q", listingOf(Caller)},
                      "b SETB\nc\nset 1100=0AB\nrestart\nm 1100 1100\nc\nset 1100=0AB\nreset\nm 1100 1100\nr\nq\n");
    EXPECT_EQ(run.status, 0) << run.err;
    auto shown = lines(run.out);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "breakpoint"), 2) << run.out;
    EXPECT_TRUE(has(shown, "(as85sim) 1100  00" + std::string(48, ' ') + ".")) << run.out;
    EXPECT_TRUE(has(shown, "(as85sim) 1100  AB" + std::string(48, ' ') + ".")) << run.out;
    EXPECT_TRUE(has(shown, "(as85sim) PC=1000 A=00 BC=0000 DE=0000 HL=0000 SP=0000 --------")) << run.out;
    EXPECT_TRUE(has(shown, "0 instructions, 0 T-states; interrupts disabled")) << run.out;
}

// Addresses as sums of labels, numbers and $; an operand that is a
// label's address is shown as the label, LXI's included.
TEST(Debugger, AddressExpressionsAndLabelledOperands) {
    const char* source = "        .ABS\n        . = 2000H\nSTART:  LXI HL,TABLE\n        LDA TABLE+1\n        HLT\n"
                         "TABLE:  .BYTE 11H,22H,33H\n        .END START\n";
    auto run = runSim({"-i", "-q", listingOf(source)}, "mem TABLE TABLE+2\nb $+3\nc\nm $-3 $-1\nq\n");
    EXPECT_EQ(run.status, 0) << run.err;
    auto shown = lines(run.out);
    EXPECT_TRUE(has(shown, "> 2000  21 07 20  START: LXI HL,TABLE")) << run.out;
    EXPECT_TRUE(has(shown, "  2003  3A 08 20  LDA 2008H")) << run.out;
    EXPECT_TRUE(has(shown, "(as85sim) 2007  11 22 33" + std::string(42, ' ') + ".\"3")) << run.out;
    EXPECT_TRUE(has(shown, "(as85sim) breakpoint at 2003")) << run.out;
    EXPECT_TRUE(has(shown, "(as85sim) 2000  21 07 20" + std::string(42, ' ') + "!. ")) << run.out;
}

// The stack from SP up: the CALL's return address is named as such.
TEST(Debugger, StackShowsReturnAddressesWithTheirCall) {
    auto run = runSim({"-i", "-q", listingOf(Caller)}, "s 2\nstack 2\nfinish\nq\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(linesFrom(run.out, "(as85sim) SP>", 2),
              (std::vector<std::string>{"(as85sim) SP> 10FE  1006  return address of 1003  CALL SETB",
                                        "    1100  0000"}))
        << run.out;
    // finish from SETB: MVI B,41H and RET run, back after the CALL.
    EXPECT_TRUE(has(lines(run.out), "(as85sim) PC=1006 A=00 BC=4100 DE=0000 HL=0000 SP=1100 --------")) << run.out;
}

struct AddressCase {
    const char* text;
    std::optional<std::uint16_t> value;  // with TABLE=2007H and PC=2000H
};

TEST(Addresses, SumsOfNumbersLabelsAndPc) {
    const as85sim::Symbols symbols = {{"TABLE", 0x2007}};
    const AddressCase cases[] = {
        {"TABLE", 0x2007},      {"TABLE+1", 0x2008},    {"$", 0x2000},     {"$-3", 0x1FFD},
        {"2000H+10.", 0x200A},  {"TABLE-TABLE", 0},     {"0FFFFH", 0xFFFF}, {"0FFFFH+1", std::nullopt},
        {"0-1", std::nullopt},  {"TABLE+", std::nullopt}, {"+1", std::nullopt}, {"NOWHERE", std::nullopt},
        {"FF", std::nullopt},
    };
    for (const AddressCase& c : cases) EXPECT_EQ(as85sim::readAddress(c.text, symbols, 0x2000), c.value) << c.text;
    EXPECT_EQ(as85sim::readRange("TABLE-TABLE+2", symbols, 0), std::make_pair(std::uint16_t{0x2007}, std::uint16_t{0x2009}));
    // 1-2-3 splits as 1 / 2-3 (refused: below 0) or 1-2 (refused) / 3: no range.
    EXPECT_EQ(as85sim::readRange("1-2-3", symbols, 0), std::nullopt);
    EXPECT_EQ(as85sim::readRange("5-2-3", symbols, 0), std::make_pair(std::uint16_t{3}, std::uint16_t{3}));
}

}  // namespace
