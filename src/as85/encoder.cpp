#include "as85/encoder.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "as85/expressions.h"
#include "as85/mnemonics.h"
#include "as85/scanner.h"
#include "output/counters.h"
#include "output/listing.h"
#include "symbolta/symbol_table.h"

namespace as85 {

namespace {

// The single registers in the processor's own numbering (B 0 ... M 6, A 7),
// followed by the letters that complete the pairs AF and SP: each pair's two
// letters stand side by side.
constexpr char RegisterLetters[] = "BCDEHLMAFSP";

constexpr int SingleRegisters = 8;  // B C D E H L M A
constexpr int PairFirstLetters = 10;  // a pair may begin with any letter but the final P
constexpr int PositionAF = 7;
constexpr int PositionSP = 9;
constexpr Byte MovMM = 0x76;  // MOV M,M would be the code of HLT

constexpr std::uint8_t NotALetter = 0xFF;

// Each character's place in RegisterLetters, or NotALetter: one look-up
// where a register operand is read, instead of a walk along the letters.
constexpr std::array<std::uint8_t, 256> LetterPositions = [] {
    std::array<std::uint8_t, 256> positions{};
    positions.fill(NotALetter);
    for (std::size_t i = 0; RegisterLetters[i] != '\0'; ++i) {
        positions[static_cast<unsigned char>(RegisterLetters[i])] = static_cast<std::uint8_t>(i);
    }
    return positions;
}();

int letterPosition(char letter, int among) {
    int position = LetterPositions[static_cast<unsigned char>(letter)];
    return position < among ? position : -1;
}

// A comma between two operands; without it the second operand is read from
// the current token all the same.
void expectComma() {
    if (tokenKind == ',') {
        getToken();
    } else {
        output::setError(',');
    }
}

void emitOpcode(int code) {
    output::emitByte(static_cast<Byte>(code), 1, false, Absolute);
}

void emitImmediateByte(Word value) {
    output::emitByte(static_cast<Byte>(value & 0xFF), 2, false, Absolute);
}

// Low byte first; the value's kind travels with the low byte only.
void emitWordOperand(ExprResult value) {
    output::emitByte(static_cast<Byte>(value.value & 0xFF), 2, true, value.kind);
    output::emitByte(static_cast<Byte>(value.value >> 8), 3, false, Absolute);
}

// A register 0 to 7 from the current token; 'R' and register B otherwise,
// with the token left in place.
int parseRegister() {
    if (tokenKind == Identifier && tokenName.length == 1) {
        int reg = letterPosition(symbolta::nameText(tokenName)[0], SingleRegisters);
        if (reg >= 0) {
            getToken();
            return reg;
        }
    }
    output::setError('R');
    return 0;
}

// A pair code (0x00, 0x10, 0x20, 0x30) accepted by the format (5, 6 or 7);
// 'D' and pair BC otherwise, with the token left in place.
int parsePair(OperandFormat format) {
    if (tokenKind == Identifier && tokenName.length == 2) {
        const char* name = symbolta::nameText(tokenName);
        int position = letterPosition(name[0], PairFirstLetters);
        if (position >= 0 && name[1] == RegisterLetters[position + 1]) {
            bool accepted = position == 0 || position == 2                          // BC, DE
                            || (position == 4 && format != PairBD)                  // HL
                            || (position == PositionSP && format == PairBDHSP)      // SP
                            || (position == PositionAF && format == PairBDHAF);     // AF
            if (accepted) {
                getToken();
                // SP and AF share the code of position 6.
                int code = position == PositionSP || position == PositionAF ? 6 : position;
                return code * 8;
            }
        }
    }
    output::setError('D');
    return 0;
}

}  // namespace

void encodeInstruction(Byte opcode, OperandFormat format) {
    output::putAddress();
    // In formats 8 to 12 the opcode is emitted before the operand is
    // evaluated, so "." there is the address after the opcode; RST evaluates
    // first and sees its own address.
    switch (format) {
    case NoOperand:
        emitOpcode(opcode);
        break;
    case RegisterHigh:
        emitOpcode(opcode + parseRegister() * 8);
        break;
    case RestartNumber: {
        Word number = evalByte();
        if ((number & 0xFF) > 7) output::setError('V');
        emitOpcode(opcode + (number & 7) * 8);
        break;
    }
    case RegisterToRegister: {
        int target = parseRegister();
        expectComma();
        int code = opcode + target * 8 + parseRegister();
        if (code == MovMM) output::setError('H');
        emitOpcode(code);
        break;
    }
    case PairBDHSP:
    case PairBDHAF:
    case PairBD:
        emitOpcode(opcode + parsePair(format));
        break;
    case RegisterImmediate:
        emitOpcode(opcode + parseRegister() * 8);
        expectComma();
        emitImmediateByte(evalByte());
        break;
    case Immediate:
    case Port:
        emitOpcode(opcode);
        emitImmediateByte(evalByte());
        break;
    case Address:
        emitOpcode(opcode);
        emitWordOperand(evalExpression());
        break;
    case PairImmediate:
        emitOpcode(opcode + parsePair(PairBDHSP));
        expectComma();
        emitWordOperand(evalExpression());
        break;
    case RegisterLow:
        emitOpcode(opcode + parseRegister());
        break;
    default:
        break;
    }
}

}  // namespace as85
