// What each mnemonic and directive does, in words, for the editors: the
// language server's hover and the playground's. The words are written once
// here; the bytes and T-states of each operand form are read from the opcode
// table (opcodes.h), so the text cannot drift from what the simulator runs.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "sim/cpu.h"

namespace sim {

// One operand form and an opcode of it: every opcode of the form has this
// one's length and T-states.
struct OperandForm {
    const char* operands;  // as written in this dialect; r is B C D E H L or A, M the byte HL points to
    Byte opcode;
};

inline constexpr std::size_t MaxForms = 3;

struct MnemonicDescription {
    const char* mnemonic;
    std::array<OperandForm, MaxForms> forms;  // unused forms have null operands
    const char* flags;                        // the flags it changes, as the manuals name them
    const char* summary;                      // one line
};

struct DirectiveDescription {
    const char* name;
    const char* operands;
    const char* summary;
};

// The entry of a mnemonic or directive, case-blind; null when it names none.
const MnemonicDescription* findMnemonicDescription(std::string_view name);
const DirectiveDescription* findDirectiveDescription(std::string_view name);

// Every documented mnemonic and every directive, for completion lists.
const MnemonicDescription* mnemonicDescriptions(std::size_t& count);
const DirectiveDescription* directiveDescriptions(std::size_t& count);

// Markdown for a hover on the word: for a mnemonic its summary, a table of
// its operand forms with bytes and T-states on both models, the model the
// user works with first, and the flags it changes; for a directive its
// operands and summary. Empty when the word is neither.
std::string describeWord(std::string_view word, Model first = Model::I8085);

// Why the 8080 has no such instruction, when the mnemonic is the 8085's
// alone (RIM and SIM have codes that are holes of the 8080's opcode map);
// empty for any other word.
std::string missingOn8080(std::string_view mnemonic);

}  // namespace sim
