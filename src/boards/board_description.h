// What a board is, as a board file describes it: the processor's clock, the
// ROM and RAM ranges, the chips at their ports or addresses, what each line
// drives, the panel (display, keys, LEDs, switches) and the console. The
// built-in boards are board files too (builtin.cpp); one reader makes a
// BoardSpec of either (board_file.h), and a Board (board.h) wires one up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/cpu.h"

namespace boards {

using sim::Byte;
using sim::Word;

struct MemoryRange {
    Word first = 0;
    Word last = 0;
    std::string image;  // a file loaded at imageAt (board files only; relative to the board file)
    Word imageAt = 0;
};

// A period of a chip's clock input in T-states of the processor: tStates
// T-states make `periods` periods (1/1 is the processor's clock itself).
struct ClockRatio {
    std::uint64_t tStates = 1;
    std::uint64_t periods = 1;
};

struct ChipSpec {
    std::string name;  // how lines and the panel name it; the part when the file gives none
    std::string part;  // 8155 8156 8355 8755 8279 8255 8253 8254 8251 8259
    std::optional<std::pair<Byte, Byte>> ports;   // first and last port
    std::optional<std::pair<Word, Word>> memory;  // first and last address
    unsigned registerBit = 0;                     // in memory: the address bit of the chip's A0
    ClockRatio clock;                             // TIMER IN, CLK, TxC/RxC, counter 0's CLK
    std::vector<ClockRatio> counterClocks;        // an 8253/8254's CLK 1 and 2 (counter 0 is `clock`)
};

// A chip's output line ("8155.timer-out") and what it drives: an input of
// the processor (trap, rst7.5, rst6.5, rst5.5, intr, sid, reset) or an
// input of a chip ("8259.ir3", "8253.gate1").
struct Wire {
    std::string from;
    std::string to;
};

// A key of the panel: a key of a keyboard chip's matrix, by its code (scan
// line x 8 + return line), or a line it pulses (rst7.5, reset, trap, ...).
struct KeySpec {
    std::string name;
    std::optional<unsigned> code;
    std::string line;
};

struct PortRef {
    std::string chip;
    unsigned port = 0;  // 0 port A, 1 port B, 2 port C
};

struct PanelSpec {
    std::string displayChip;  // an 8279: what its display RAM shows
    std::string digits;       // the display RAM positions from the left, in hex; a blank between fields
    std::string keypadChip;   // an 8279 whose matrix holds the keys with a code
    std::vector<KeySpec> keys;
    std::optional<PortRef> leds;      // eight LEDs on an output port, bit 7 at the left, 1 lit
    std::optional<PortRef> switches;  // eight switches on an input port, 1 closed to high
};

struct ConsoleSpec {
    enum class Kind : std::uint8_t { None, Usart, SidSod };
    Kind kind = Kind::None;
    std::string chip;        // Usart: the 8251
    bool ctsActive = true;   // Usart: /CTS held low
    std::uint64_t baud = 0;  // SidSod: the terminal's baud rate
    unsigned dataBits = 8;
    unsigned stopBits = 2;
    bool onlyWithTty = false;  // SidSod: the terminal is there only with --tty
};

struct BoardSpec {
    std::string name;
    std::string description;
    std::uint64_t clockHz = 3'072'000;  // T-states per second
    sim::Model model = sim::Model::I8085;
    std::vector<MemoryRange> rom;
    std::vector<MemoryRange> ram;
    std::vector<ChipSpec> chips;
    std::vector<Wire> wires;
    PanelSpec panel;
    ConsoleSpec console;
};

}  // namespace boards
