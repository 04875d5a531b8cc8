// The disassembler: the opcode table gives the mnemonic, the fixed operands
// and the kind of immediate; this file only writes the numbers.
#include "sim/disassembler.h"

#include <array>

#include "sim/machine.h"
#include "sim/opcodes.h"

namespace sim {

namespace {

// digits hexadecimal digits, an H, and a 0 in front when the first digit is
// a letter, so that the number does not read as a name.
void appendHex(std::string& text, unsigned value, int digits) {
    constexpr char Digits[] = "0123456789ABCDEF";
    if (((value >> (4 * (digits - 1))) & 0xF) > 9) text += '0';
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) text += Digits[(value >> shift) & 0xF];
    text += 'H';
}

// The instruction as its row writes it: "MVI A,05H", "JMP 2000H", "NOP".
std::string instructionText(const OpcodeRow& row, Byte low, Byte high) {
    std::string text = row.mnemonic;
    if (row.operands[0] != '\0' || row.immediate != Imm0) text += ' ';
    text += row.operands;
    if (row.immediate == Imm8) appendHex(text, low, 2);
    if (row.immediate == Imm16) appendHex(text, static_cast<unsigned>(high << 8 | low), 4);
    return text;
}

}  // namespace

bool hasMnemonic(Model model, Byte opcode) {
    return model == Model::I8085 ? opcodeRow(model, opcode).documentation == Doc : twin8080(opcode) == opcode;
}

Disassembly disassemble(Model model, std::span<const Byte> bytes) {
    std::array<Byte, 3> code{};
    for (std::size_t i = 0; i < code.size() && i < bytes.size(); ++i) code[i] = bytes[i];
    const Byte opcode = code[0];
    const OpcodeRow& row = opcodeRow(model, opcode);
    const Byte length = row.length;
    std::string text = instructionText(row, code[1], code[2]);
    if (hasMnemonic(model, opcode)) return {text, length};

    std::string bytesText = ".BYTE ";
    for (Byte i = 0; i < length; ++i) {
        if (i > 0) bytesText += ',';
        appendHex(bytesText, code[i], 2);
    }
    return {bytesText + " ; " + text, length};
}

Disassembly disassembleAt(const Machine& machine, Word address) {
    const std::array<Byte, 3> code = {machine.peek(address), machine.peek(static_cast<Word>(address + 1)),
                                      machine.peek(static_cast<Word>(address + 2))};
    return disassemble(machine.cpu.model, code);
}

std::string labelledInstruction(Model model, Word address, std::span<const Byte> bytes, const Labels& labels) {
    std::string text;
    const Byte opcode = bytes.empty() ? Byte{0} : bytes[0];
    const OpcodeRow& row = opcodeRow(model, opcode);
    const auto target = labels.find(bytes.size() < 3 ? Word{0} : static_cast<Word>(bytes[2] << 8 | bytes[1]));
    if (row.immediate == Imm16 && hasMnemonic(model, opcode) && bytes.size() >= 3 && target != labels.end()) {
        text = std::string(row.mnemonic) + " " + row.operands + target->second;
    } else {
        text = disassemble(model, bytes).text;
    }
    const auto label = labels.find(address);
    return label == labels.end() ? text : label->second + ": " + text;
}

}  // namespace sim
