// Instructions back to text in this assembler's dialect: upper-case
// mnemonics, pairs as BC, DE, HL, SP and AF, numbers in hexadecimal with an
// H and a leading 0 where the first digit is a letter (0C3H), bytes as two
// digits and words as four. Assembling the text gives the same bytes.
// Opcodes the model runs but this assembler has no mnemonic for (the 8085's
// undocumented ones; on the 8080, its twins and RIM/SIM) come out as .BYTE,
// with what they do in a comment: ".BYTE 28H,05H ; LDHI 05H".
//
// How to use it: disassembleAt(machine, pc) for the instruction at an
// address, or disassemble(model, bytes) for bytes at hand.
#pragma once

#include <map>
#include <span>
#include <string>

#include "sim/cpu.h"

namespace sim {

class Machine;

struct Disassembly {
    std::string text;
    Byte length;  // bytes the instruction takes on the model
};

// Whether this assembler has a mnemonic for the opcode as the model runs it.
bool hasMnemonic(Model model, Byte opcode);

// Reads up to three bytes; missing ones read as 00H.
Disassembly disassemble(Model model, std::span<const Byte> bytes);
Disassembly disassembleAt(const Machine& machine, Word address);

// The label of each address that has one, as a listing gives them.
using Labels = std::map<Word, std::string>;

// The instruction at address, in bytes read from there, as the debugger
// and the trace show it: "LOOP: JNZ LOOP". The address's label comes
// first; a word operand that is the address of a label is written as the
// label, as the source most likely did.
std::string labelledInstruction(Model model, Word address, std::span<const Byte> bytes, const Labels& labels);

}  // namespace sim
