// The built-in boards, written as board files: one reader describes them
// all, and a teacher's own board file can start from a copy of one
// (as85sim --show-board NAME prints it).
#include "boards/board_file.h"
#include "boards/builtin_rom.h"

#include <algorithm>
#include <iterator>

namespace boards {

namespace {

// The keys of the kit's keypad: 0-F are the 8279's codes 00H-0FH (scan
// line x 8 + return line), the command keys follow from 10H; VECT INTR and
// RESET are wired past the 8279.
#define AS85_KIT_KEYS                                                                                    \
    "[panel.keys]\n"                                                                                     \
    "\"0\" = 0x00\n\"1\" = 0x01\n\"2\" = 0x02\n\"3\" = 0x03\n\"4\" = 0x04\n\"5\" = 0x05\n\"6\" = 0x06\n" \
    "\"7\" = 0x07\n\"8\" = 0x08\n\"9\" = 0x09\nA = 0x0A\nB = 0x0B\nC = 0x0C\nD = 0x0D\nE = 0x0E\n"      \
    "F = 0x0F\nEXEC = 0x10\nNEXT = 0x11\nGO = 0x12\nSUBST = 0x13\nEXAM = 0x14\nSTEP = 0x15\n"          \
    "VECT = \"rst7.5\"\nRESET = \"reset\"\n"

// Each board text is a plain literal that readBoardFile parses at run time like any other board
// file, so an error in one shows only when that board is read. This board's second ROM socket gets
// no bytes from builtinBoardRom, which supplies only the monitor from 0000H.
constexpr std::string_view Sdk85 =
    "# The SDK-85 single-board kit.\n"
    "name = \"sdk85\"\n"
    "description = \"8085 kit: 8355 ROM, 8155 RAM and timer, 8279 keypad and six digits\"\n"
    "clock = 3072000\n"
    "\n"
    "[[rom]]                      # the 8355 with the monitor\n"
    "range = [0x0000, 0x07FF]\n"
    "[[rom]]                      # the second ROM socket\n"
    "range = [0x0800, 0x0FFF]\n"
    "[[ram]]                      # the 8155's RAM\n"
    "range = [0x2000, 0x20FF]\n"
    "\n"
    "[[chip]]\n"
    "part = \"8355\"\n"
    "ports = [0x00, 0x03]\n"
    "\n"
    "[[chip]]\n"
    "part = \"8155\"\n"
    "ports = [0x20, 0x27]\n"
    "clock = [1, 1]               # TIMER IN is the processor's clock\n"
    "\n"
    "[[chip]]\n"
    "part = \"8279\"\n"
    "memory = [0x1800, 0x19FF]    # data at 1800H, command and status at 1900H\n"
    "register-bit = 8\n"
    "clock = [1, 1]\n"
    "\n"
    "[lines]\n"
    "\"8155.timer-out\" = \"trap\"\n"
    "\"8279.irq\" = \"rst5.5\"\n"
    "\n"
    "[panel]\n"
    "display = \"8279\"\n"
    "digits = \"0123 45\"          # the address field, a blank, the data field\n"
    "keypad = \"8279\"\n"
    "\n" AS85_KIT_KEYS
    "\n"
    "[console]                    # with --tty: a terminal on SID and SOD\n"
    "serial = \"sid-sod\"\n"
    "baud = 110\n"
    "stop-bits = 2\n"
    "only-with-tty = true\n";

// builtinBoardRom gives this board no bytes, so its ROM range from 0000H to 7FFFH starts with
// nothing built in.
constexpr std::string_view Minimax85 =
    "# A small single-board computer with a serial console.\n"
    "name = \"minimax85\"\n"
    "description = \"8085, 32 KiB ROM, 32 KiB RAM, 8251 console at 19200 baud\"\n"
    "clock = 3072000\n"
    "\n"
    "[[rom]]\n"
    "range = [0x0000, 0x7FFF]\n"
    "[[ram]]\n"
    "range = [0x8000, 0xFFFF]\n"
    "\n"
    "[[chip]]\n"
    "part = \"8251\"\n"
    "ports = [0x08, 0x09]         # data at 08H, control and status at 09H\n"
    "clock = [10, 1]              # TxC and RxC at 307.2 kHz: 19200 baud with x16\n"
    "\n"
    "[console]\n"
    "chip = \"8251\"\n"
    "cts = true\n";

// Two interrupt paths meet here. The 8253's OUT0 and OUT1 and the 8251's RxRDY go through the 8259
// to INTR, while the 8279 and OUT2 go straight to RST 5.5 and RST 6.5. This 8279 sits on ports
// 18H-19H, not in memory as on the sdk85, yet it shares the same key table.
constexpr std::string_view Lab =
    "# An interfacing lab board: RAM for the students' programs, LEDs and\n"
    "# switches on an 8255, an 8253, an 8259 on INTR, an 8279 keypad and\n"
    "# display, and a serial console on an 8251.\n"
    "name = \"lab\"\n"
    "description = \"8085 lab board: 8255 LEDs and switches, 8253, 8259, 8279, 8251 console\"\n"
    "clock = 3072000\n"
    "\n"
    "[[rom]]\n"
    "range = [0x0000, 0x1FFF]\n"
    "[[ram]]\n"
    "range = [0x2000, 0x7FFF]\n"
    "\n"
    "[[chip]]\n"
    "part = \"8255\"\n"
    "ports = [0x00, 0x03]         # A: LEDs, B: switches, C: free\n"
    "\n"
    "[[chip]]\n"
    "part = \"8253\"\n"
    "ports = [0x08, 0x0B]\n"
    "clock = [2, 1]               # each CLK at 1.536 MHz\n"
    "clock1 = [2, 1]\n"
    "clock2 = [2, 1]\n"
    "\n"
    "[[chip]]\n"
    "part = \"8259\"\n"
    "ports = [0x10, 0x11]\n"
    "\n"
    "[[chip]]\n"
    "part = \"8279\"\n"
    "ports = [0x18, 0x19]         # data at 18H, command and status at 19H\n"
    "clock = [1, 1]\n"
    "\n"
    "[[chip]]\n"
    "part = \"8251\"\n"
    "ports = [0x20, 0x21]         # data at 20H, control and status at 21H\n"
    "clock = [20, 1]              # TxC and RxC at 153.6 kHz: 9600 baud with x16\n"
    "\n"
    "[lines]\n"
    "\"8259.int\" = \"intr\"\n"
    "\"8253.out0\" = \"8259.ir0\"\n"
    "\"8253.out1\" = \"8259.ir1\"\n"
    "\"8251.rxrdy\" = \"8259.ir2\"\n"
    "\"8279.irq\" = \"rst5.5\"\n"
    "\"8253.out2\" = \"rst6.5\"\n"
    "\n"
    "[panel]\n"
    "display = \"8279\"\n"
    "digits = \"0123 45\"\n"
    "keypad = \"8279\"\n"
    "leds = { chip = \"8255\", port = \"A\" }\n"
    "switches = { chip = \"8255\", port = \"B\" }\n"
    "\n" AS85_KIT_KEYS
    "\n"
    "[console]\n"
    "chip = \"8251\"\n"
    "cts = true\n";

#undef AS85_KIT_KEYS

// Pairs a board's name with its text. Both views point at static literals, so they stay valid for
// the whole run.
struct Builtin {
    // Compared exactly and case-sensitively with the name a caller asks for.
    std::string_view name;
    // cppcheck-suppress unusedStructMember -- read through find_if's result in builtinBoardText
    std::string_view text;
};

// The order here is the order builtinBoardNames reports. A board's built-in ROM is chosen by name
// in builtinBoardRom, not here, so a new board with its own ROM needs a change there too.
constexpr Builtin Builtins[] = {{"sdk85", Sdk85}, {"minimax85", Minimax85}, {"lab", Lab}};

}  // namespace

// Copies each name into its own std::string, so callers keep nothing that points into this table.
std::vector<std::string> builtinBoardNames() {
    // Sized to the table up front, so transform can write through names.begin() without growing
    // the vector.
    std::vector<std::string> names(std::size(Builtins));
    std::transform(std::begin(Builtins), std::end(Builtins), names.begin(),
                   [](const Builtin& board) { return std::string(board.name); });
    return names;
}

// An unknown name gives an empty view, so a caller tells "no such board" by empty().
std::string_view builtinBoardText(std::string_view name) {
    // A linear search over the table. The first entry whose name matches wins; "SDK85" matches
    // none, because the comparison is case-sensitive.
    const auto* board = std::find_if(std::begin(Builtins), std::end(Builtins),
                                     [name](const Builtin& b) { return b.name == name; });
    return board == std::end(Builtins) ? std::string_view{} : board->text;
}

// The span views the monitor's own bytes, and the caller places them from 0000H.
std::span<const sim::Byte> builtinBoardRom(std::string_view name) {
    // Only sdk85 has a ROM of its own. In a build without the assembled monitor, builtinMonitor()
    // is empty, so even sdk85 gets no bytes.
    if (name == "sdk85") return builtinMonitor();
    return {};
}

// Tells "this board has no ROM" apart from "this build lacks its ROM". minimax85 gives false even
// though its ROM span is empty, while sdk85 gives true only when the monitor is empty.
bool builtinBoardRomMissing(std::string_view name) { return name == "sdk85" && builtinMonitor().empty(); }

}  // namespace boards
