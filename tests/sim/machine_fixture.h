// Small helpers for the processor's tests: a machine with a program at 0000H,
// and flags written as letters.
#pragma once

#include <initializer_list>
#include <string>

#include "sim/machine.h"

namespace simtest {

// F's bits named by letters: S Z K A P V C (A for AC, C for CY).
inline sim::Byte flagBits(const char* letters) {
    sim::Byte bits = 0;
    for (const char* p = letters; *p != '\0'; ++p) {
        switch (*p) {
        case 'S': bits |= sim::FlagS; break;
        case 'Z': bits |= sim::FlagZ; break;
        case 'K': bits |= sim::FlagK; break;
        case 'A': bits |= sim::FlagAC; break;
        case 'P': bits |= sim::FlagP; break;
        case 'V': bits |= sim::FlagV; break;
        case 'C': bits |= sim::FlagCY; break;
        default: break;
        }
    }
    return bits;
}

// The documented flags, the ones both models have.
inline constexpr sim::Byte MainFlags = sim::FlagS | sim::FlagZ | sim::FlagAC | sim::FlagP | sim::FlagCY;

inline std::string letters(sim::Byte flags) {
    std::string text;
    for (auto [bit, letter] : {std::pair{sim::FlagS, 'S'}, {sim::FlagZ, 'Z'}, {sim::FlagK, 'K'}, {sim::FlagAC, 'A'},
                               {sim::FlagP, 'P'}, {sim::FlagV, 'V'}, {sim::FlagCY, 'C'}}) {
        if (flags & bit) text += letter;
    }
    return text;
}

// The interrupt mask's two instructions, which more than one file of tests
// runs.
inline constexpr sim::Byte RIM = 0x20, SIM = 0x30;

inline void loadProgram(sim::Machine& machine, std::initializer_list<sim::Byte> bytes, sim::Word address = 0) {
    for (sim::Byte value : bytes) machine.poke(address++, value);
}

}  // namespace simtest
