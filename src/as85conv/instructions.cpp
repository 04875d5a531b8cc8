// Instructions: the 8085's mnemonics with their operand forms and sizes,
// and the rewriting of their operands (Intel's pair names B, D, H, PSW become
// BC, DE, HL, AF; register values from equates become the registers).
#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

#include "as85conv/converter.h"

namespace as85conv::detail {

namespace {

// Each row gives a mnemonic's operand form, which decides how many operands instruction() wants
// and how each is rewritten, and its size in bytes, which instruction() adds to address_. Lookup
// compares names exactly, so a name must be upper case to be found.
constexpr Instruction Instructions[] = {
    {"ACI", Form::N, 2},       {"ADC", Form::R, 1},       {"ADD", Form::R, 1},     {"ADI", Form::N, 2},
    {"ANA", Form::R, 1},       {"ANI", Form::N, 2},       {"CALL", Form::NN, 3},   {"CC", Form::NN, 3},
    {"CM", Form::NN, 3},       {"CMA", Form::None, 1},    {"CMC", Form::None, 1},  {"CMP", Form::R, 1},
    {"CNC", Form::NN, 3},      {"CNZ", Form::NN, 3},      {"CP", Form::NN, 3},     {"CPE", Form::NN, 3},
    {"CPI", Form::N, 2},       {"CPO", Form::NN, 3},      {"CZ", Form::NN, 3},     {"DAA", Form::None, 1},
    {"DAD", Form::RpAll, 1},   {"DCR", Form::R, 1},       {"DCX", Form::RpAll, 1}, {"DI", Form::None, 1},
    {"EI", Form::None, 1},     {"HLT", Form::None, 1},    {"IN", Form::N, 2},      {"INR", Form::R, 1},
    {"INX", Form::RpAll, 1},   {"JC", Form::NN, 3},       {"JM", Form::NN, 3},     {"JMP", Form::NN, 3},
    {"JNC", Form::NN, 3},      {"JNZ", Form::NN, 3},      {"JP", Form::NN, 3},     {"JPE", Form::NN, 3},
    {"JPO", Form::NN, 3},      {"JZ", Form::NN, 3},       {"LDA", Form::NN, 3},    {"LDAX", Form::RpIndex, 1},
    {"LHLD", Form::NN, 3},     {"LXI", Form::RpWord, 3},  {"MOV", Form::RR, 1},    {"MVI", Form::RN, 2},
    {"NOP", Form::None, 1},    {"ORA", Form::R, 1},       {"ORI", Form::N, 2},     {"OUT", Form::N, 2},
    {"PCHL", Form::None, 1},   {"POP", Form::RpStack, 1}, {"PUSH", Form::RpStack, 1}, {"RAL", Form::None, 1},
    {"RAR", Form::None, 1},    {"RC", Form::None, 1},     {"RET", Form::None, 1},  {"RIM", Form::None, 1},
    {"RLC", Form::None, 1},    {"RM", Form::None, 1},     {"RNC", Form::None, 1},  {"RNZ", Form::None, 1},
    {"RP", Form::None, 1},     {"RPE", Form::None, 1},    {"RPO", Form::None, 1},  {"RRC", Form::None, 1},
    {"RST", Form::Restart, 1}, {"RZ", Form::None, 1},     {"SBB", Form::R, 1},     {"SBI", Form::N, 2},
    {"SHLD", Form::NN, 3},     {"SIM", Form::None, 1},    {"SPHL", Form::None, 1}, {"STA", Form::NN, 3},
    {"STAX", Form::RpIndex, 1}, {"STC", Form::None, 1},   {"SUB", Form::R, 1},     {"SUI", Form::N, 2},
    {"XCHG", Form::None, 1},   {"XRA", Form::R, 1},       {"XRI", Form::N, 2},     {"XTHL", Form::None, 1},
};
// Adding or removing a row breaks the build until this count is changed too.
static_assert(std::size(Instructions) == 80, "the 8085's 80 mnemonics");


// The instructions without operands and their codes, from the 8080/8085
// manuals' opcode tables.
struct Code {
    const char* mnemonic;
    std::uint8_t code;
};

// The same 27 mnemonics that have Form::None in Instructions; keep the two tables in step.
// instructionValue reads these codes so that an instruction in parentheses evaluates to its code.
constexpr Code CodesWithoutOperands[] = {
    {"CMA", 0x2F}, {"CMC", 0x3F}, {"DAA", 0x27}, {"DI", 0xF3},  {"EI", 0xFB},   {"HLT", 0x76},  {"NOP", 0x00},
    {"PCHL", 0xE9}, {"RAL", 0x17}, {"RAR", 0x1F}, {"RC", 0xD8},  {"RET", 0xC9},  {"RIM", 0x20},  {"RLC", 0x07},
    {"RM", 0xF8},  {"RNC", 0xD0}, {"RNZ", 0xC0}, {"RP", 0xF0},  {"RPE", 0xE8},  {"RPO", 0xE0},  {"RRC", 0x0F},
    {"RZ", 0xC8},  {"SIM", 0x30}, {"SPHL", 0xF9}, {"STC", 0x37}, {"XCHG", 0xEB}, {"XTHL", 0xE3},
};
static_assert(std::size(CodesWithoutOperands) == 27, "the 8085's 27 instructions without operands");

// The index of a letter is its register code, so registerOperand turns a value into a letter: 7
// gives A, 6 gives M.
constexpr std::string_view RegisterNames = "BCDEHLMA";  // in the order of their codes

}  // namespace

// A linear search by exact name; any mnemonic with operands, or any unknown name, gives nullopt.
std::optional<std::uint8_t> codeWithoutOperands(const std::string& op) {
    const Code* row = std::find_if(std::begin(CodesWithoutOperands), std::end(CodesWithoutOperands),
                                   [&](const Code& code) { return op == code.mnemonic; });
    if (row == std::end(CodesWithoutOperands)) return std::nullopt;
    return row->code;
}

// Gives nullptr for an unknown name; instruction() dereferences the result unchecked, so only a
// statement whose name is in the table may reach it.
const Instruction* findInstruction(const std::string& op) {
    const auto* found = std::find_if(std::begin(Instructions), std::end(Instructions),
                                     [&](const Instruction& instruction) { return op == instruction.mnemonic; });
    return found == std::end(Instructions) ? nullptr : found;
}

// A lone register letter, in either case, is kept as written; anything else must evaluate, at the
// current address, to a constant from 0 to 7. For example, with R EQU 3, the operand R becomes E.
// A label is never constant, so it is refused.
std::string Converter::registerOperand(const std::vector<Token>& t, std::pair<std::size_t, std::size_t> range) const {
    auto [first, last] = range;
    // The letter test comes before evaluation, so a lone B is always the register, even if a
    // symbol B is defined.
    if (last - first == 1 && t[first].kind == TokenKind::Name) {
        std::string name = upper(t[first].text);
        if (name.size() == 1 && RegisterNames.find(name[0]) != std::string_view::npos) return t[first].text;
    }
    auto node = parseExpression(t, first, last, dialect_);
    Evaluation e = evaluate(*node, address_);
    if (!e.value || !e.constant || *e.value < 0 || *e.value > 7) throw Refusal("'" + std::string(t[first].text) + "' is not a register");
    return std::string(1, RegisterNames[static_cast<std::size_t>(*e.value)]);
}

// SP and PSW share code 6, and psw tells them apart. A lone name is matched against Intel's names
// regardless of case. Otherwise the operand must evaluate to a constant of 0, 2, 4 or 6, and a
// value of 6 counts as PSW only in PUSH and POP.
std::string Converter::pairOperand(const std::vector<Token>& t, std::pair<std::size_t, std::size_t> range, Form form) const {
    auto [first, last] = range;
    // Intel's pair names, and the values they have in expressions.
    struct PairName {
        const char* intel;
        int code;
        const char* here;
    };
    constexpr PairName Pairs[] = {{"B", 0, "BC"}, {"D", 2, "DE"}, {"H", 4, "HL"}, {"SP", 6, "SP"}, {"PSW", 6, "AF"}};
    std::optional<int> code;
    bool psw = false;
    std::string written;
    // A name such as BC matches no row here, so it falls through to evaluation as a symbol.
    if (last - first == 1 && t[first].kind == TokenKind::Name) {
        written = t[first].text;
        std::string name = upper(written);
        for (const PairName& pair : Pairs) {
            if (name == pair.intel) {
                code = pair.code;
                psw = name == "PSW";
            }
        }
    }
    if (!code) {
        auto node = parseExpression(t, first, last, dialect_);
        Evaluation e = evaluate(*node, address_);
        if (e.value && e.constant && *e.value >= 0 && *e.value <= 6 && *e.value % 2 == 0) code = static_cast<int>(*e.value);
        psw = form == Form::RpStack;
    }
    if (!code) throw Refusal("'" + t[first].text + "' is not a register pair");
    // LDAX and STAX take only B and D (codes 0 and 2). PUSH and POP take code 6 only as PSW, so
    // PUSH SP is refused. Every other form refuses PSW.
    bool allowed = form == Form::RpIndex ? *code <= 2 : form == Form::RpStack ? (*code != 6 || psw) : !psw;
    if (!allowed) throw Refusal("this instruction does not take the pair '" + t[first].text + "'");
    std::string here;
    for (const PairName& pair : Pairs)
        if (pair.code == *code && (pair.code != 6 || (std::string_view(pair.here) == "AF") == psw)) here = pair.here;
    // Lower case output follows a lone lower case name. For an evaluated operand, written is
    // empty, so the result stays upper case.
    bool lowerCase = !written.empty() && std::islower(static_cast<unsigned char>(written[0])) != 0;
    if (lowerCase) {
        for (char& c : here) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return here;
}

// A statement that is an instruction, or only a label.
void Converter::instruction(Edit& edit) {
    const Statement& s = edit.statement;
    const std::vector<Token>& t = edit.tokens;
    // The label takes the address from before this instruction's size is added below.
    labelHere(s);
    writeLabel(edit, true);
    // The operator index equals the token count only when the statement has no mnemonic, that is,
    // a label alone.
    if (s.op == t.size()) return;
    const Instruction& in = *findInstruction(s.opName);
    std::size_t wanted = 0;
    switch (in.form) {
    case Form::None: wanted = 0; break;
    case Form::RR:
    case Form::RN:
    case Form::RpWord: wanted = 2; break;
    default: wanted = 1; break;
    }
    edit.wantOperands(wanted);
    // Within an instruction, as85's '.' has already moved past the opcode.
    Place place{address_, in.form == Form::Restart ? "." : "(.-1)"};
    // The address advances, wrapping at 16 bits, before the operands are written. place keeps the
    // old address, so $ in an operand evaluates to the instruction's first byte.
    address_ = static_cast<std::uint16_t>(address_ + in.size);
    switch (in.form) {
    case Form::None: break;
    case Form::R: edit.replaceOperand(0, registerOperand(t, s.operands[0])); break;
    case Form::RR: {
        std::string to = registerOperand(t, s.operands[0]);
        std::string from = registerOperand(t, s.operands[1]);
        // The comparison ignores case, so m,M is refused too.
        if (upper(to) == "M" && upper(from) == "M") throw Refusal("MOV M,M is the code of HLT");
        edit.replaceOperand(0, to);
        edit.replaceOperand(1, from);
        break;
    }
    case Form::RN:
        edit.replaceOperand(0, registerOperand(t, s.operands[0]));
        edit.replaceOperand(1, emitByte(*edit.operand(1), place));
        break;
    case Form::N: edit.replaceOperand(0, emitByte(*edit.operand(0), place)); break;
    case Form::NN: edit.replaceOperand(0, emitWord(*edit.operand(0), place)); break;
    case Form::RpAll:
    case Form::RpStack:
    case Form::RpIndex: edit.replaceOperand(0, pairOperand(t, s.operands[0], in.form)); break;
    case Form::RpWord:
        // LXI accepts every pair but PSW, so it is checked as RpAll.
        edit.replaceOperand(0, pairOperand(t, s.operands[0], Form::RpAll));
        edit.replaceOperand(1, emitWord(*edit.operand(1), place));
        break;
    case Form::Restart: {
        auto node = edit.operand(0);
        // knownValue refuses an undefined value or one outside -8000H to 0FFFFH. A negative value
        // wraps, for example -1 becomes 0FFFFH, which is above 7 and so is refused.
        if (knownValue(*node, place.here) > 7) throw Refusal("RST takes 0 to 7");
        edit.replaceOperand(0, emit(*node, place).text);
        break;
    }
    }
}

}  // namespace as85conv::detail
