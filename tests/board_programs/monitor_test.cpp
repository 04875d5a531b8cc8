// Our SDK-85 monitor (examples/sdk85mon.asm), the sdk85 board's built-in
// ROM, driven through --keys as a user drives the kit. Each row's display
// is worked out from the monitor's rules (its header) and the panel's: the
// address field, a blank, the data field; a lit point as '.' after its
// digit; RAM holds 00H at power-on; after reset the user's PC is 2000H, SP
// 20C0H and I 0BH. The rows are the main test of the 8279 (commands,
// display RAM with auto-increment, the FIFO read by status) and of the
// 8155's timer on TRAP (single step).
#include <gtest/gtest.h>

#include <string>

#include "boards/builtin_rom.h"
#include "run.h"
#include "support/assemble.h"

namespace {

struct KeySession {
    const char* what;
    std::string keys;
    const char* display;
};

void PrintTo(const KeySession& session, std::ostream* out) { *out << session.what; }

// A program typed in with SUBST MEM at 2000H: MVI A,01H; MOV B,A; INR B; HLT.
// Its instructions take 7, 4, 4 and 5 states: a single step must stop
// after each, the 4-state ones too.
const std::string Typed = "SUBST NEXT 3 E NEXT 0 1 NEXT 4 7 NEXT 0 4 NEXT 7 6 EXEC ";
// MOV A,B; RST 1 at 2000H, with B set to 55H first.
const std::string MovThenBreak = "EXAM B 5 5 EXEC SUBST NEXT 7 8 NEXT C F EXEC GO EXEC ";
// JMP 2000H: a loop with interrupts enabled and RST 7.5 unmasked, as reset leaves I.
const std::string Loop = "SUBST NEXT C 3 NEXT 0 0 NEXT 2 0 EXEC GO EXEC ";

const KeySession Sessions[] = {
    {"sign-on after reset", "", "- 80 85"},
    {"a key that starts no command: the prompt", "EXEC", "-      "},
    {"VECT INTR in the monitor, interrupts disabled: nothing", "VECT", "- 80 85"},
    // SUBST MEM
    {"SUBST MEM: the last address, 2000H after reset, under its point", "SUBST", "2000.   "},
    {"the first hex key clears the field", "SUBST 1 2", "0012.   "},
    {"digits move left and out", "SUBST 1 2 3 4 5", "2345.   "},
    {"NEXT: the byte there, the point on the data field", "SUBST NEXT", "2000 00."},
    {"NEXT stores and shows the next address", "SUBST NEXT 3 E NEXT", "2001 00."},
    {"EXEC stores; SUBST MEM shows the same address again", "SUBST NEXT 3 E EXEC SUBST NEXT", "2000 3E."},
    {"the address after the last one stepped over", "SUBST 2 0 1 0 NEXT 9 NEXT EXEC SUBST", "2011.   "},
    {"RESET keeps RAM", "SUBST NEXT 4 2 EXEC RESET SUBST NEXT", "2000 42."},
    {"RESET shows the sign-on", "SUBST NEXT 4 2 EXEC RESET", "- 80 85"},
    // EXAM REG
    {"EXAM REG: a register key, please", "EXAM", "    .   "},
    {"a key that names no register is ignored", "EXAM 0", "    .   "},
    {"A", "EXAM A", "   A 00."},
    {"1 is I, 0BH after reset", "EXAM 1", "   1 0b."},
    {"4 is SP, high byte first", "EXAM 4", " 5PH 20."},
    {"then its low byte", "EXAM 4 NEXT", " 5PL C0."},
    {"5 is PC", "EXAM 5", " PCH 20."},
    {"after PCL comes A again", "EXAM 5 NEXT NEXT", "   A 00."},
    {"NEXT stores and goes on to the next register", "EXAM B 7 NEXT", "   C 00."},
    {"EXEC stores", "EXAM B 7 EXEC EXAM B", "   b 07."},
    // GO and a break
    {"GO: the PC under its point", "GO", "2000.   "},
    {"RST 1 ends the program: the PC after it, the byte there", MovThenBreak, "2002 00"},
    {"the program ran with the registers set", MovThenBreak + "EXAM A", "   A 55."},
    {"the break gives back the stack the RST used", MovThenBreak + "EXAM 4", " 5PH 20."},
    {"a program that writes no display leaves it dark", Loop, "       "},
    {"VECT INTR stops a program on RST 7.5", Loop + "VECT", "2000 C3"},
    {"and I shows interrupts enabled, as they were", Loop + "VECT EXAM 1", "   1 0b."},
    // SINGLE STEP
    {"SINGLE STEP: the PC and its byte", Typed + "STEP", "2000. 3E"},
    {"NEXT runs MVI, 7 states", Typed + "STEP NEXT", "2002. 47"},
    {"then MOV and INR, 4 states each", Typed + "STEP NEXT NEXT NEXT", "2004. 76"},
    {"and HLT, which TRAP ends", Typed + "STEP NEXT NEXT NEXT NEXT", "2005. 00"},
    {"each instruction ran once", Typed + "STEP NEXT NEXT NEXT EXEC EXAM B", "   b 02."},
    {"and the registers went back and forth", Typed + "STEP NEXT NEXT NEXT EXEC EXAM A", "   A 01."},
};

class Monitor : public testing::TestWithParam<KeySession> {};

TEST_P(Monitor, ShowsWhatItsRulesSay) {
    const KeySession& session = GetParam();
    const boardtest::Run run = boardtest::runSim({"--board", "sdk85", "--keys", session.keys});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.display(), session.display) << session.keys;
}

INSTANTIATE_TEST_SUITE_P(Sdk85, Monitor, testing::ValuesIn(Sessions));

// A ROM loaded over the monitor takes the whole socket, 0000H-07FFH, as a
// chip put in its place would: past the image's own bytes the socket reads
// 00H as an empty ROM does, not what the monitor had there.
TEST(Sdk85, ARomOfYourOwnTakesTheWholeSocket) {
    ASSERT_GT(boards::builtinMonitor().size(), 0x100u);
    ASSERT_NE(boards::builtinMonitor()[0x100], 0x00) << "pick an address where the monitor is not 00H";
    const std::string rom = as85test::scratchFolder() + "/own.bin";
    as85test::writeFile(rom, std::string("\x2A\x00\x01\x76", 4));  // LHLD 0100H; HLT
    const boardtest::Run run = boardtest::runSim({"--board", "sdk85", "--rom", rom, "--expect", "HL=0000"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

}  // namespace
