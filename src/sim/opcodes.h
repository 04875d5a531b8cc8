// The 256 opcodes of the 8085 in one table, a row each, in the order of the
// opcode: mnemonic and operands as this assembler writes them, length,
// T-states on each model, and what the instruction does to the flow of
// control. The disassembler, the interpreter's timing and the session's
// step over all read it.
//
// How to use it: opcodeRow(model, byte) gives the row of an opcode as that
// model executes it (the 8080 runs the 8085's undocumented and RIM/SIM
// opcodes as documented twins, see twin8080). states() gives the cost of an
// instruction, with the taken cost for a conditional transfer whose
// condition held.
#pragma once

#include <array>

#include "sim/cpu.h"

namespace sim {

// What follows the opcode byte.
enum Immediate : Byte {
    Imm0,   // nothing
    Imm8,    // a byte: data or a port
    Imm16,  // a word, low byte first: data or an address
};

// The ten opcodes that the 8085 executes but its manuals do not list; this
// assembler does not know their mnemonics.
enum Documentation : Byte { Doc, Undoc };

// Where control goes after the instruction, as the manuals group the branch
// instructions: on to the next (Seq), to a target (Jump: JMP, Jcc, PCHL,
// JK, JNK), to a routine with the return address pushed (Call: CALL, Ccc,
// RST, RSTV), back to a pushed address (Ret: RET, Rcc), or into the halted
// state. A conditional transfer has the kind it has when taken.
enum Flow : Byte { Seq, Jump, Call, Ret, Halt };

struct OpcodeRow {
    const char* mnemonic;
    const char* operands;  // the fixed part; an immediate is written after it
    Immediate immediate;
    Byte length;           // on the 8085
    Byte states8085;       // not taken, for a conditional transfer
    Byte taken8085;        // taken; equal to states8085 when unconditional
    Byte states8080;       // the 8080's, for the twin the 8080 runs instead
    Byte taken8080;
    Documentation documentation;
    Flow flow;
};

// The 8085 column of undocumented rows is its own; the 8080 column holds the
// states of the twin the 8080 runs (see twin8080).
// 8080: MOV r,r, INR, DCR, INX, DCX, PCHL, SPHL take 5 states; PUSH 11,
// RST 11, CALL 17, conditional CALL 11/17, conditional RET 5/11, XTHL 18,
// HLT 7; a conditional jump takes 10 whether or not it jumps.
inline constexpr std::array<OpcodeRow, 256> OpcodeTable = {{
    {"NOP",  "",      Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 00
    {"LXI",  "BC,",   Imm16, 3, 10, 10, 10, 10, Doc,   Seq },  // 01
    {"STAX", "BC",    Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 02
    {"INX",  "BC",    Imm0,  1,  6,  6,  5,  5, Doc,   Seq },  // 03
    {"INR",  "B",     Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 04
    {"DCR",  "B",     Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 05
    {"MVI",  "B,",    Imm8,  2,  7,  7,  7,  7, Doc,   Seq },  // 06
    {"RLC",  "",      Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 07
    {"DSUB", "",      Imm0,  1, 10, 10,  4,  4, Undoc, Seq },  // 08
    {"DAD",  "BC",    Imm0,  1, 10, 10, 10, 10, Doc,   Seq },  // 09
    {"LDAX", "BC",    Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 0A
    {"DCX",  "BC",    Imm0,  1,  6,  6,  5,  5, Doc,   Seq },  // 0B
    {"INR",  "C",     Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 0C
    {"DCR",  "C",     Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 0D
    {"MVI",  "C,",    Imm8,  2,  7,  7,  7,  7, Doc,   Seq },  // 0E
    {"RRC",  "",      Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 0F
    {"ARHL", "",      Imm0,  1,  7,  7,  4,  4, Undoc, Seq },  // 10
    {"LXI",  "DE,",   Imm16, 3, 10, 10, 10, 10, Doc,   Seq },  // 11
    {"STAX", "DE",    Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 12
    {"INX",  "DE",    Imm0,  1,  6,  6,  5,  5, Doc,   Seq },  // 13
    {"INR",  "D",     Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 14
    {"DCR",  "D",     Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 15
    {"MVI",  "D,",    Imm8,  2,  7,  7,  7,  7, Doc,   Seq },  // 16
    {"RAL",  "",      Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 17
    {"RDEL", "",      Imm0,  1, 10, 10,  4,  4, Undoc, Seq },  // 18
    {"DAD",  "DE",    Imm0,  1, 10, 10, 10, 10, Doc,   Seq },  // 19
    {"LDAX", "DE",    Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 1A
    {"DCX",  "DE",    Imm0,  1,  6,  6,  5,  5, Doc,   Seq },  // 1B
    {"INR",  "E",     Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 1C
    {"DCR",  "E",     Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 1D
    {"MVI",  "E,",    Imm8,  2,  7,  7,  7,  7, Doc,   Seq },  // 1E
    {"RAR",  "",      Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 1F
    {"RIM",  "",      Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 20
    {"LXI",  "HL,",   Imm16, 3, 10, 10, 10, 10, Doc,   Seq },  // 21
    {"SHLD", "",      Imm16, 3, 16, 16, 16, 16, Doc,   Seq },  // 22
    {"INX",  "HL",    Imm0,  1,  6,  6,  5,  5, Doc,   Seq },  // 23
    {"INR",  "H",     Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 24
    {"DCR",  "H",     Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 25
    {"MVI",  "H,",    Imm8,  2,  7,  7,  7,  7, Doc,   Seq },  // 26
    {"DAA",  "",      Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 27
    {"LDHI", "",      Imm8,  2, 10, 10,  4,  4, Undoc, Seq },  // 28
    {"DAD",  "HL",    Imm0,  1, 10, 10, 10, 10, Doc,   Seq },  // 29
    {"LHLD", "",      Imm16, 3, 16, 16, 16, 16, Doc,   Seq },  // 2A
    {"DCX",  "HL",    Imm0,  1,  6,  6,  5,  5, Doc,   Seq },  // 2B
    {"INR",  "L",     Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 2C
    {"DCR",  "L",     Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 2D
    {"MVI",  "L,",    Imm8,  2,  7,  7,  7,  7, Doc,   Seq },  // 2E
    {"CMA",  "",      Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 2F
    {"SIM",  "",      Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 30
    {"LXI",  "SP,",   Imm16, 3, 10, 10, 10, 10, Doc,   Seq },  // 31
    {"STA",  "",      Imm16, 3, 13, 13, 13, 13, Doc,   Seq },  // 32
    {"INX",  "SP",    Imm0,  1,  6,  6,  5,  5, Doc,   Seq },  // 33
    {"INR",  "M",     Imm0,  1, 10, 10, 10, 10, Doc,   Seq },  // 34
    {"DCR",  "M",     Imm0,  1, 10, 10, 10, 10, Doc,   Seq },  // 35
    {"MVI",  "M,",    Imm8,  2, 10, 10, 10, 10, Doc,   Seq },  // 36
    {"STC",  "",      Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 37
    {"LDSI", "",      Imm8,  2, 10, 10,  4,  4, Undoc, Seq },  // 38
    {"DAD",  "SP",    Imm0,  1, 10, 10, 10, 10, Doc,   Seq },  // 39
    {"LDA",  "",      Imm16, 3, 13, 13, 13, 13, Doc,   Seq },  // 3A
    {"DCX",  "SP",    Imm0,  1,  6,  6,  5,  5, Doc,   Seq },  // 3B
    {"INR",  "A",     Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 3C
    {"DCR",  "A",     Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 3D
    {"MVI",  "A,",    Imm8,  2,  7,  7,  7,  7, Doc,   Seq },  // 3E
    {"CMC",  "",      Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 3F
    {"MOV",  "B,B",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 40
    {"MOV",  "B,C",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 41
    {"MOV",  "B,D",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 42
    {"MOV",  "B,E",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 43
    {"MOV",  "B,H",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 44
    {"MOV",  "B,L",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 45
    {"MOV",  "B,M",   Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 46
    {"MOV",  "B,A",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 47
    {"MOV",  "C,B",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 48
    {"MOV",  "C,C",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 49
    {"MOV",  "C,D",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 4A
    {"MOV",  "C,E",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 4B
    {"MOV",  "C,H",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 4C
    {"MOV",  "C,L",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 4D
    {"MOV",  "C,M",   Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 4E
    {"MOV",  "C,A",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 4F
    {"MOV",  "D,B",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 50
    {"MOV",  "D,C",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 51
    {"MOV",  "D,D",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 52
    {"MOV",  "D,E",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 53
    {"MOV",  "D,H",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 54
    {"MOV",  "D,L",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 55
    {"MOV",  "D,M",   Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 56
    {"MOV",  "D,A",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 57
    {"MOV",  "E,B",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 58
    {"MOV",  "E,C",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 59
    {"MOV",  "E,D",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 5A
    {"MOV",  "E,E",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 5B
    {"MOV",  "E,H",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 5C
    {"MOV",  "E,L",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 5D
    {"MOV",  "E,M",   Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 5E
    {"MOV",  "E,A",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 5F
    {"MOV",  "H,B",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 60
    {"MOV",  "H,C",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 61
    {"MOV",  "H,D",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 62
    {"MOV",  "H,E",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 63
    {"MOV",  "H,H",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 64
    {"MOV",  "H,L",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 65
    {"MOV",  "H,M",   Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 66
    {"MOV",  "H,A",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 67
    {"MOV",  "L,B",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 68
    {"MOV",  "L,C",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 69
    {"MOV",  "L,D",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 6A
    {"MOV",  "L,E",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 6B
    {"MOV",  "L,H",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 6C
    {"MOV",  "L,L",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 6D
    {"MOV",  "L,M",   Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 6E
    {"MOV",  "L,A",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 6F
    {"MOV",  "M,B",   Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 70
    {"MOV",  "M,C",   Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 71
    {"MOV",  "M,D",   Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 72
    {"MOV",  "M,E",   Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 73
    {"MOV",  "M,H",   Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 74
    {"MOV",  "M,L",   Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 75
    {"HLT",  "",      Imm0,  1,  5,  5,  7,  7, Doc,   Halt},  // 76
    {"MOV",  "M,A",   Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 77
    {"MOV",  "A,B",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 78
    {"MOV",  "A,C",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 79
    {"MOV",  "A,D",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 7A
    {"MOV",  "A,E",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 7B
    {"MOV",  "A,H",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 7C
    {"MOV",  "A,L",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 7D
    {"MOV",  "A,M",   Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 7E
    {"MOV",  "A,A",   Imm0,  1,  4,  4,  5,  5, Doc,   Seq },  // 7F
    {"ADD",  "B",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 80
    {"ADD",  "C",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 81
    {"ADD",  "D",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 82
    {"ADD",  "E",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 83
    {"ADD",  "H",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 84
    {"ADD",  "L",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 85
    {"ADD",  "M",     Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 86
    {"ADD",  "A",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 87
    {"ADC",  "B",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 88
    {"ADC",  "C",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 89
    {"ADC",  "D",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 8A
    {"ADC",  "E",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 8B
    {"ADC",  "H",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 8C
    {"ADC",  "L",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 8D
    {"ADC",  "M",     Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 8E
    {"ADC",  "A",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 8F
    {"SUB",  "B",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 90
    {"SUB",  "C",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 91
    {"SUB",  "D",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 92
    {"SUB",  "E",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 93
    {"SUB",  "H",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 94
    {"SUB",  "L",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 95
    {"SUB",  "M",     Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 96
    {"SUB",  "A",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 97
    {"SBB",  "B",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 98
    {"SBB",  "C",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 99
    {"SBB",  "D",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 9A
    {"SBB",  "E",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 9B
    {"SBB",  "H",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 9C
    {"SBB",  "L",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 9D
    {"SBB",  "M",     Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // 9E
    {"SBB",  "A",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // 9F
    {"ANA",  "B",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // A0
    {"ANA",  "C",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // A1
    {"ANA",  "D",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // A2
    {"ANA",  "E",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // A3
    {"ANA",  "H",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // A4
    {"ANA",  "L",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // A5
    {"ANA",  "M",     Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // A6
    {"ANA",  "A",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // A7
    {"XRA",  "B",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // A8
    {"XRA",  "C",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // A9
    {"XRA",  "D",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // AA
    {"XRA",  "E",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // AB
    {"XRA",  "H",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // AC
    {"XRA",  "L",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // AD
    {"XRA",  "M",     Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // AE
    {"XRA",  "A",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // AF
    {"ORA",  "B",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // B0
    {"ORA",  "C",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // B1
    {"ORA",  "D",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // B2
    {"ORA",  "E",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // B3
    {"ORA",  "H",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // B4
    {"ORA",  "L",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // B5
    {"ORA",  "M",     Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // B6
    {"ORA",  "A",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // B7
    {"CMP",  "B",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // B8
    {"CMP",  "C",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // B9
    {"CMP",  "D",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // BA
    {"CMP",  "E",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // BB
    {"CMP",  "H",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // BC
    {"CMP",  "L",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // BD
    {"CMP",  "M",     Imm0,  1,  7,  7,  7,  7, Doc,   Seq },  // BE
    {"CMP",  "A",     Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // BF
    {"RNZ",  "",      Imm0,  1,  6, 12,  5, 11, Doc,   Ret },  // C0
    {"POP",  "BC",    Imm0,  1, 10, 10, 10, 10, Doc,   Seq },  // C1
    {"JNZ",  "",      Imm16, 3,  7, 10, 10, 10, Doc,   Jump},  // C2
    {"JMP",  "",      Imm16, 3, 10, 10, 10, 10, Doc,   Jump},  // C3
    {"CNZ",  "",      Imm16, 3,  9, 18, 11, 17, Doc,   Call},  // C4
    {"PUSH", "BC",    Imm0,  1, 12, 12, 11, 11, Doc,   Seq },  // C5
    {"ADI",  "",      Imm8,  2,  7,  7,  7,  7, Doc,   Seq },  // C6
    {"RST",  "0",     Imm0,  1, 12, 12, 11, 11, Doc,   Call},  // C7
    {"RZ",   "",      Imm0,  1,  6, 12,  5, 11, Doc,   Ret },  // C8
    {"RET",  "",      Imm0,  1, 10, 10, 10, 10, Doc,   Ret },  // C9
    {"JZ",   "",      Imm16, 3,  7, 10, 10, 10, Doc,   Jump},  // CA
    {"RSTV", "",      Imm0,  1,  6, 12, 10, 10, Undoc, Call},  // CB
    {"CZ",   "",      Imm16, 3,  9, 18, 11, 17, Doc,   Call},  // CC
    {"CALL", "",      Imm16, 3, 18, 18, 17, 17, Doc,   Call},  // CD
    {"ACI",  "",      Imm8,  2,  7,  7,  7,  7, Doc,   Seq },  // CE
    {"RST",  "1",     Imm0,  1, 12, 12, 11, 11, Doc,   Call},  // CF
    {"RNC",  "",      Imm0,  1,  6, 12,  5, 11, Doc,   Ret },  // D0
    {"POP",  "DE",    Imm0,  1, 10, 10, 10, 10, Doc,   Seq },  // D1
    {"JNC",  "",      Imm16, 3,  7, 10, 10, 10, Doc,   Jump},  // D2
    {"OUT",  "",      Imm8,  2, 10, 10, 10, 10, Doc,   Seq },  // D3
    {"CNC",  "",      Imm16, 3,  9, 18, 11, 17, Doc,   Call},  // D4
    {"PUSH", "DE",    Imm0,  1, 12, 12, 11, 11, Doc,   Seq },  // D5
    {"SUI",  "",      Imm8,  2,  7,  7,  7,  7, Doc,   Seq },  // D6
    {"RST",  "2",     Imm0,  1, 12, 12, 11, 11, Doc,   Call},  // D7
    {"RC",   "",      Imm0,  1,  6, 12,  5, 11, Doc,   Ret },  // D8
    {"SHLX", "",      Imm0,  1, 10, 10, 10, 10, Undoc, Seq },  // D9
    {"JC",   "",      Imm16, 3,  7, 10, 10, 10, Doc,   Jump},  // DA
    {"IN",   "",      Imm8,  2, 10, 10, 10, 10, Doc,   Seq },  // DB
    {"CC",   "",      Imm16, 3,  9, 18, 11, 17, Doc,   Call},  // DC
    {"JNK",  "",      Imm16, 3,  7, 10, 17, 17, Undoc, Jump},  // DD
    {"SBI",  "",      Imm8,  2,  7,  7,  7,  7, Doc,   Seq },  // DE
    {"RST",  "3",     Imm0,  1, 12, 12, 11, 11, Doc,   Call},  // DF
    {"RPO",  "",      Imm0,  1,  6, 12,  5, 11, Doc,   Ret },  // E0
    {"POP",  "HL",    Imm0,  1, 10, 10, 10, 10, Doc,   Seq },  // E1
    {"JPO",  "",      Imm16, 3,  7, 10, 10, 10, Doc,   Jump},  // E2
    {"XTHL", "",      Imm0,  1, 16, 16, 18, 18, Doc,   Seq },  // E3
    {"CPO",  "",      Imm16, 3,  9, 18, 11, 17, Doc,   Call},  // E4
    {"PUSH", "HL",    Imm0,  1, 12, 12, 11, 11, Doc,   Seq },  // E5
    {"ANI",  "",      Imm8,  2,  7,  7,  7,  7, Doc,   Seq },  // E6
    {"RST",  "4",     Imm0,  1, 12, 12, 11, 11, Doc,   Call},  // E7
    {"RPE",  "",      Imm0,  1,  6, 12,  5, 11, Doc,   Ret },  // E8
    {"PCHL", "",      Imm0,  1,  6,  6,  5,  5, Doc,   Jump},  // E9
    {"JPE",  "",      Imm16, 3,  7, 10, 10, 10, Doc,   Jump},  // EA
    {"XCHG", "",      Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // EB
    {"CPE",  "",      Imm16, 3,  9, 18, 11, 17, Doc,   Call},  // EC
    {"LHLX", "",      Imm0,  1, 10, 10, 17, 17, Undoc, Seq },  // ED
    {"XRI",  "",      Imm8,  2,  7,  7,  7,  7, Doc,   Seq },  // EE
    {"RST",  "5",     Imm0,  1, 12, 12, 11, 11, Doc,   Call},  // EF
    {"RP",   "",      Imm0,  1,  6, 12,  5, 11, Doc,   Ret },  // F0
    {"POP",  "AF",    Imm0,  1, 10, 10, 10, 10, Doc,   Seq },  // F1
    {"JP",   "",      Imm16, 3,  7, 10, 10, 10, Doc,   Jump},  // F2
    {"DI",   "",      Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // F3
    {"CP",   "",      Imm16, 3,  9, 18, 11, 17, Doc,   Call},  // F4
    {"PUSH", "AF",    Imm0,  1, 12, 12, 11, 11, Doc,   Seq },  // F5
    {"ORI",  "",      Imm8,  2,  7,  7,  7,  7, Doc,   Seq },  // F6
    {"RST",  "6",     Imm0,  1, 12, 12, 11, 11, Doc,   Call},  // F7
    {"RM",   "",      Imm0,  1,  6, 12,  5, 11, Doc,   Ret },  // F8
    {"SPHL", "",      Imm0,  1,  6,  6,  5,  5, Doc,   Seq },  // F9
    {"JM",   "",      Imm16, 3,  7, 10, 10, 10, Doc,   Jump},  // FA
    {"EI",   "",      Imm0,  1,  4,  4,  4,  4, Doc,   Seq },  // FB
    {"CM",   "",      Imm16, 3,  9, 18, 11, 17, Doc,   Call},  // FC
    {"JK",   "",      Imm16, 3,  7, 10, 17, 17, Undoc, Jump},  // FD
    {"CPI",  "",      Imm8,  2,  7,  7,  7,  7, Doc,   Seq },  // FE
    {"RST",  "7",     Imm0,  1, 12, 12, 11, 11, Doc,   Call},  // FF
}};

// The opcode that the 8080 executes in place of each opcode: itself, except
// for the holes of its opcode map, which decode as the documented
// instruction they differ from in one bit.
// 8080: 08 10 18 20 28 30 38 run as NOP, CB as JMP, D9 as RET, DD ED FD as
// CALL.
constexpr Byte twin8080(Byte opcode) {
    switch (opcode) {
    case 0x08: case 0x10: case 0x18: case 0x20: case 0x28: case 0x30: case 0x38: return 0x00;
    case 0xCB: return 0xC3;
    case 0xD9: return 0xC9;
    case 0xDD: case 0xED: case 0xFD: return 0xCD;
    default: return opcode;
    }
}

constexpr bool twinsCostTheSame() {
    for (int op = 0; op < 256; ++op) {
        const OpcodeRow& row = OpcodeTable[static_cast<std::size_t>(op)];
        const OpcodeRow& twin = OpcodeTable[twin8080(static_cast<Byte>(op))];
        if (row.states8080 != twin.states8080 || row.taken8080 != twin.taken8080) return false;
    }
    return true;
}
static_assert(twinsCostTheSame(), "an opcode the 8080 runs as its twin costs what the twin costs");

// The row that describes an opcode as the model executes it.
constexpr const OpcodeRow& opcodeRow(Model model, Byte opcode) {
    return OpcodeTable[model == Model::I8080 ? twin8080(opcode) : opcode];
}

// Length in bytes of the instruction at an opcode on this model.
constexpr Byte instructionLength(Model model, Byte opcode) { return opcodeRow(model, opcode).length; }

constexpr Byte states(Model model, Byte opcode, bool taken) {
    const OpcodeRow& row = OpcodeTable[opcode];
    if (model == Model::I8080) return taken ? row.taken8080 : row.states8080;
    return taken ? row.taken8085 : row.states8085;
}

}  // namespace sim
