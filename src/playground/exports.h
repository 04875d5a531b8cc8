// The functions the page calls, with C names and C strings so that the
// WebAssembly module exports them as they are. A returned string stays valid
// until the next call of the same function. Addresses, ports and values are
// plain numbers; a model is 8085 or 8080.
#pragma once

#include <cstdint>

extern "C" {

// Assembles source under fileName; returns the program's exit status. The
// parts of the result are read with pg_assembly_part.
int pg_assemble(const char* source, const char* fileName);

// 0 console, 1 listing, 2 hex file, 3 Intel HEX, 4 why there is no Intel
// HEX ("NAME.LST:LINE: why" a line), 5 the faulty lines; an unknown part is empty.
const char* pg_assembly_part(int part);

// Loads the last assembly into the simulator; returns why it cannot be
// loaded, one reason a line, or an empty string when it was.
const char* pg_load(int model);
void pg_reset(int model);

// Each returns how it ended: 0 stepped, 1 halted, 2 breakpoint, 3 returned
// from the call stepped over, 4 the budget of T-states spent.
int pg_step();
int pg_run(double budget);
int pg_step_over(double budget);
// Runs until the routine PC is in returns.
int pg_step_out(double budget);

// The processor's state as one JSON object: registers, flags, counters,
// interrupt state, and where the processor is ("at": in HLT the HLT,
// though PC has moved past it), with its listing line and instruction.
const char* pg_state();

// The count words from SP up as a JSON array of {"address", "word",
// "call", "next"}: call is the address of the call whose return address
// the word is, -1 when it is none, and next that call's instruction.
const char* pg_stack(int count);

// Registers by name (A B C D E H L F SP PC); an unknown name is ignored.
// F keeps the model's fixed bits.
void pg_set_register(const char* name, int value);
int pg_peek(int address);
void pg_poke(int address, int value);

// Returns 1 when the listing line now has a breakpoint.
int pg_toggle_breakpoint(int fileLine);

// 0 TRAP, 1 RST 7.5, 2 RST 6.5, 3 RST 5.5.
void pg_raise(int line);
// What IN reads from the port: bytes is a list as as85sim's --in takes it
// (12H,34H), read one after another, then FFH; an empty or blank one
// leaves the port reading FFH. Returns why the list is refused, or an
// empty string when it was set.
const char* pg_set_input(int port, const char* bytes);
// The ports given lists as a JSON array of {"port", "read", "bytes"}: read
// is how many of the bytes IN has read since the last load or reset.
const char* pg_inputs();
void pg_set_sid(int level);

// OUT instructions and SOD changes since the last call, one a line:
// "T-STATES PORT VALUE" in decimal, PORT -1 for SOD.
const char* pg_events();

// Converts an Intel-style source (dialect intel, cpm, m80 or as) into this
// assembler's dialect; returns how many lines were refused, -1 for an
// unknown dialect. pg_conversion then gives the converted text when none
// was, else every refusal, "LINE: reason" a line; pg_conversion_notes the
// lines converted as written that may not say what their author meant,
// "LINE: note" a line.
int pg_convert(const char* source, const char* dialect);
const char* pg_conversion();
const char* pg_conversion_notes();

// For each line of the last converted text, the source line it comes from,
// in decimal, separated by blanks.
const char* pg_conversion_lines();

// For each line of the last assembly's listing file, the source line it
// shows, in decimal, separated by blanks; 0 for a line that shows none.
const char* pg_line_map();

// What the page shows on a hover over word, as Markdown: a mnemonic's or a
// directive's description (the editors' one text), a number's value in
// hexadecimal, decimal and binary, or a name's value in the last assembly's
// symbol table. Empty when the word is none of these.
const char* pg_hover(const char* word);

// A number typed in the page, read by the rule of every command line (a
// digit first, H . Q # as in a source); -1 when it is none or above max.
int pg_read_number(const char* text, int max);

// The board around the processor: "" for none (the bare processor), a
// built-in board's name (sdk85, minimax85, lab) or a board file's text.
// Returns why it cannot be, or an empty string when it is in place: its
// memory with its ROM (the user's from pg_rom, else its own), no program,
// started at reset. pg_load then lays a program over it.
const char* pg_board(const char* nameOrText);

// What the page draws of the board as one JSON object: name, description,
// clockHz, display (true when it has digits), digits (the display RAM
// positions from the left in hexadecimal, a blank between fields), keys (their names, in the
// board's order), leds, switches, console (true or false each), and
// terminalChoice (true when the board has a serial terminal the user may
// choose in place of the panel alone, as the sdk85's on SID and SOD).
const char* pg_board_parts();

// The serial terminal of terminalChoice wired (1) or not (0), as the command
// line's --tty wires it; it takes effect with the next pg_board.
void pg_board_terminal(int on);

// A ROM image of the user's in place of the board's own (size bytes; Intel
// HEX or binary by the command line's rule for --rom; size 0 puts the
// board's own back). Returns why it is refused, or an empty string; it takes
// effect with the next pg_board.
const char* pg_rom(const unsigned char* bytes, int size, const char* fileName);

// The panel now, as one JSON object: display (the digits as the command
// line's display: line shows them), segments (for each digit the names of
// its lit segments, a to g and p for the point), leds (bit 7 first, 1 lit),
// and console (what the board printed since the last call).
const char* pg_panel();

// A key of the panel pressed (down 1) or let go (0): it stays down at least
// 20 ms of the board's time. Returns 0 for a key the board lacks.
int pg_key(const char* name, int down);
// A character typed at the board's console.
void pg_type(int character);
// The switches, bit 7 first, 1 closed.
void pg_set_switches(int levels);

}
