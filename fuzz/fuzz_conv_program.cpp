// libFuzzer entry for the converter on programs it must convert exactly: the
// input drives a generator of small Intel-style programs (instructions of
// every format, DB, DW, DS, ORG, EQU, SET on its own name, labels before and
// after their use, $, numbers in every radix, the operators of the Intel
// assembler) that computes each statement's bytes itself, from the 8080
// manual's opcodes and the Intel assembler's arithmetic (16 bits, true is
// 0FFFFH). The program is converted, assembled, and the listing's bytes must
// be exactly the generated ones, with no line refused and no error letter.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "as85conv/convert.h"
#include "invariants.h"

namespace {

constexpr const char* Target = "conv_program";
constexpr std::size_t MaxStatements = 48;
constexpr unsigned LastOrigin = 0xE000;  // the program stays below the top of memory

// The fuzzer's bytes as a stream of choices; past the end every choice is 0.
class Choices {
public:
    Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    unsigned next() { return at_ < size_ ? data_[at_++] : 0; }
    unsigned below(unsigned n) { return next() % n; }
    unsigned word() { return next() << 8 | next(); }
    bool done() const { return at_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct Expression {
    std::string text;
    unsigned value = 0;       // 16 bits
    bool hasAddress = false;  // holds a label or $: only + - * / HIGH LOW apply
};

const char* const Registers[] = {"B", "C", "D", "E", "H", "L", "M", "A"};
const char* const Pairs[] = {"B", "D", "H", "SP"};
const char* const StackPairs[] = {"B", "D", "H", "PSW"};

struct Generator {
    explicit Generator(Choices& choices) : in(choices) {}
    Choices& in;
    std::string source;
    std::map<std::uint16_t, std::uint8_t> bytes;
    unsigned pc = 0;
    struct Name {
        std::string text;
        unsigned value;
        bool hasAddress;  // a label, or an equate of an expression with one
    };
    std::vector<Name> names;  // labels and equates defined so far
    // The converter refuses $ after the first item of a data list, where
    // as85's location counter is the item's own address.
    bool dollarAllowed = true;
    bool setDefined = false;
    Expression setValue;
    std::size_t equates = 0;
    std::size_t labels = 0;
    // A jump to the label at the program's end, whose bytes wait for its address.
    std::vector<unsigned> forwardJumps;

    void line(const std::string& text) {
        source += text;
        source += '\n';
    }
    void emit(unsigned value) {
        bytes[static_cast<std::uint16_t>(pc)] = static_cast<std::uint8_t>(value);
        pc = (pc + 1) & 0xFFFF;
    }
    void emitWord(unsigned value) {
        emit(value & 0xFF);
        emit(value >> 8);
    }

    static std::string numbered(char letter, std::size_t n) {
        std::string name(1, letter);
        name += std::to_string(n);
        return name;
    }

    // digits of value in radix 2, 8, 10 or 16, most significant first.
    static std::string digitsOf(unsigned value, unsigned radix) {
        std::string digits;
        do {
            digits += "0123456789ABCDEF"[value % radix];
            value /= radix;
        } while (value != 0);
        if (digits.back() > '9') digits += '0';  // a number starts with a digit
        std::reverse(digits.begin(), digits.end());
        return digits;
    }

    Expression number() {
        unsigned value = in.next();
        if (in.below(2)) value = value << 8 | in.next();
        switch (in.below(5)) {
            case 0: return {digitsOf(value, 10) + (in.below(2) ? "D" : ""), value};
            case 1: return {digitsOf(value, 16) + "H", value};
            case 2: return {digitsOf(value, 2) + "B", value};
            case 3: return {digitsOf(value, 8) + (in.below(2) ? "Q" : "O"), value};
            default: {
                const char c = static_cast<char>(' ' + 1 + in.below(94));  // printable, not a blank
                if (c == '\'') return {"''''", 39};
                std::string quoted = "'";
                quoted += c;
                quoted += '\'';
                return {quoted, static_cast<unsigned>(c)};
            }
        }
    }

    // here is the value of $: the address of the statement's first byte.
    Expression primary(unsigned here, int depth) {
        const unsigned pick = in.below(8);
        if (pick == 0 && depth > 0) {
            Expression inner = expression(here, depth - 1);
            return {"(" + inner.text + ")", inner.value, inner.hasAddress};
        }
        if (pick == 1 && dollarAllowed) return {"$", here, true};
        if (pick <= 3 && !names.empty()) {
            const Name& name = names[in.below(static_cast<unsigned>(names.size()))];
            return {name.text, name.value, name.hasAddress};
        }
        if (pick == 4 && setDefined) return {"V", setValue.value, setValue.hasAddress};
        return number();
    }

    Expression expression(unsigned here, int depth) {
        Expression left = primary(here, depth);
        if (depth == 0 || in.below(3) == 0) return left;
        const unsigned op = in.below(16);
        if (op == 14) {  // HIGH and LOW take any operand
            const bool high = in.below(2) != 0;
            return {std::string(high ? "HIGH" : "LOW") + " (" + left.text + ")",
                    high ? left.value >> 8 : left.value & 0xFF, left.hasAddress};
        }
        if (op == 15 && !left.hasAddress) return {"(NOT " + left.text + ")", ~left.value & 0xFFFF};
        if (op == 15) return {"(-" + left.text + ")", (0x10000 - left.value) & 0xFFFF, true};
        Expression right = primary(here, depth - 1);
        const bool address = left.hasAddress || right.hasAddress;
        auto binary = [&](const char* name, unsigned value) {
            return Expression{"(" + left.text + " " + name + " " + right.text + ")", value & 0xFFFF, address};
        };
        switch (address ? op % 4 : op) {
            case 0: return binary("+", left.value + right.value);
            case 1: return binary("-", left.value - right.value);
            case 2: return binary("*", left.value * right.value);
            case 3:
                if (right.value == 0) return binary("+", left.value + right.value);
                return binary("/", left.value / right.value);
            case 4:
                if (right.value == 0) return binary("-", left.value - right.value);
                return binary("MOD", left.value % right.value);
            case 5:
                if (right.value >= 16) return binary("+", left.value + right.value);
                return binary("SHL", left.value << right.value);
            case 6:
                if (right.value >= 16) return binary("-", left.value - right.value);
                return binary("SHR", left.value >> right.value);
            case 7: return binary("AND", left.value & right.value);
            case 8: return binary("OR", left.value | right.value);
            case 9: return binary("XOR", left.value ^ right.value);
            case 10: return binary("EQ", left.value == right.value ? 0xFFFF : 0);
            case 11: return binary("NE", left.value != right.value ? 0xFFFF : 0);
            case 12: return binary("LT", left.value < right.value ? 0xFFFF : 0);
            default: return binary("GE", left.value >= right.value ? 0xFFFF : 0);
        }
    }

    // A byte operand: the Intel assembler takes 0 to 255 and -256 to -1.
    Expression byteOperand(unsigned here) {
        Expression e = expression(here, 2);
        if (e.value > 0xFF && e.value < 0xFF00) return {"LOW (" + e.text + ")", e.value & 0xFF, e.hasAddress};
        return e;
    }

    void statement() {
        const unsigned here = pc;
        dollarAllowed = true;
        std::string label;
        if (in.below(4) == 0) label = numbered('L', labels++);
        std::string text = label.empty() ? "        " : label + ":   ";
        if (!label.empty()) names.push_back({label, here, true});
        // EQU, SET and ORG take no label of their own: it stands alone before them.
        auto alone = [&] {
            if (!label.empty()) line(label + ":");
        };
        switch (in.below(16)) {
            case 0: {  // MVI r,byte
                const unsigned r = in.below(8);
                Expression e = byteOperand(here);
                emit(0x06 | r << 3);
                emit(e.value);
                line(text + "MVI " + Registers[r] + "," + e.text);
                break;
            }
            case 1: {  // MOV d,s, never M,M (the code of HLT)
                unsigned d = in.below(8), s = in.below(8);
                if (d == 6 && s == 6) s = 7;
                emit(0x40 | d << 3 | s);
                line(text + "MOV " + Registers[d] + "," + Registers[s]);
                break;
            }
            case 2: {  // LXI rp,word
                const unsigned rp = in.below(4);
                Expression e = expression(here, 3);
                emit(0x01 | rp << 4);
                emitWord(e.value);
                line(text + "LXI " + Pairs[rp] + "," + e.text);
                break;
            }
            case 3: {  // the eight immediate operations
                static const char* const Names[] = {"ADI", "ACI", "SUI", "SBI", "ANI", "XRI", "ORI", "CPI"};
                const unsigned op = in.below(8);
                Expression e = byteOperand(here);
                emit(0xC6 | op << 3);
                emit(e.value);
                line(text + Names[op] + " " + e.text);
                break;
            }
            case 4: {  // the eight register operations
                static const char* const Names[] = {"ADD", "ADC", "SUB", "SBB", "ANA", "XRA", "ORA", "CMP"};
                const unsigned op = in.below(8), r = in.below(8);
                emit(0x80 | op << 3 | r);
                line(text + Names[op] + " " + Registers[r]);
                break;
            }
            case 5: {  // jumps and calls, to an address before or to the end
                static const char* const Names[] = {"JNZ", "JZ", "JNC", "JC", "JPO", "JPE", "JP", "JM",
                                                    "CNZ", "CZ", "CNC", "CC", "CPO", "CPE", "CP", "CM",
                                                    "JMP", "CALL", "LDA", "STA", "LHLD", "SHLD"};
                static const unsigned Codes[] = {0xC2, 0xCA, 0xD2, 0xDA, 0xE2, 0xEA, 0xF2, 0xFA, 0xC4, 0xCC, 0xD4,
                                                 0xDC, 0xE4, 0xEC, 0xF4, 0xFC, 0xC3, 0xCD, 0x3A, 0x32, 0x2A, 0x22};
                const unsigned op = in.below(22);
                emit(Codes[op]);
                if (in.below(4) == 0) {
                    forwardJumps.push_back(pc);
                    emitWord(0);
                    line(text + Names[op] + " FINISH");
                } else {
                    Expression e = expression(here, 2);
                    emitWord(e.value);
                    line(text + Names[op] + " " + e.text);
                }
                break;
            }
            case 6: {  // DB: bytes and strings
                std::string items;
                const unsigned count = 1 + in.below(4);
                for (unsigned i = 0; i < count; ++i) {
                    dollarAllowed = i == 0;
                    if (!items.empty()) items += ",";
                    if (in.below(4) == 0) {
                        const unsigned length = 2 + in.below(4);
                        items += "'";
                        for (unsigned j = 0; j < length; ++j) {
                            const char c = static_cast<char>('A' + in.below(26));
                            items += c;
                            emit(static_cast<unsigned>(c));
                        }
                        items += "'";
                    } else {
                        Expression e = byteOperand(here);
                        items += e.text;
                        emit(e.value);
                    }
                }
                line(text + "DB " + items);
                break;
            }
            case 7: {  // DW
                std::string items;
                const unsigned count = 1 + in.below(3);
                for (unsigned i = 0; i < count; ++i) {
                    dollarAllowed = i == 0;
                    Expression e = expression(here, 2);
                    items += (items.empty() ? "" : ",") + e.text;
                    emitWord(e.value);
                }
                line(text + "DW " + items);
                break;
            }
            case 8: {  // an equate of a new name
                Expression e = expression(here, 3);
                const std::string name = numbered('N', equates++);
                alone();
                line(name + " EQU " + e.text);
                names.push_back({name, e.value, e.hasAddress});
                break;
            }
            case 9: {  // SET, also on its own name
                Expression e = expression(here, 3);
                // A name SET once to an address counts as one from then on:
                // the converter does not follow its values line by line.
                e.hasAddress = e.hasAddress || (setDefined && setValue.hasAddress);
                setValue = e;
                setDefined = true;
                alone();
                line("V SET " + e.text);
                break;
            }
            case 10: {  // DS, a gap without bytes
                const unsigned count = in.below(64);
                line(text + "DS " + std::to_string(count));
                pc += count;
                break;
            }
            case 11: {  // ORG further on
                alone();
                pc += in.below(256);
                line("        ORG " + std::to_string(pc));
                break;
            }
            case 12: {  // INX DCX DAD, PUSH POP, INR DCR, STAX LDAX
                const unsigned rp = in.below(4), r = in.below(8);
                switch (in.below(8)) {
                    case 0: emit(0x03 | rp << 4); line(text + "INX " + Pairs[rp]); break;
                    case 1: emit(0x0B | rp << 4); line(text + "DCX " + Pairs[rp]); break;
                    case 2: emit(0x09 | rp << 4); line(text + "DAD " + Pairs[rp]); break;
                    case 3: emit(0xC5 | rp << 4); line(text + "PUSH " + StackPairs[rp]); break;
                    case 4: emit(0xC1 | rp << 4); line(text + "POP " + StackPairs[rp]); break;
                    case 5: emit(0x04 | r << 3); line(text + "INR " + Registers[r]); break;
                    case 6: emit(0x05 | r << 3); line(text + "DCR " + Registers[r]); break;
                    default:
                        emit((rp & 1 ? 0x12 : 0x02) | (rp & 2 ? 0x08 : 0));
                        line(text + (rp & 2 ? "LDAX " : "STAX ") + (rp & 1 ? "D" : "B"));
                }
                break;
            }
            case 13: {  // IN, OUT, RST
                const unsigned op = in.below(3);
                if (op == 2) {
                    const unsigned n = in.below(8);
                    emit(0xC7 | n << 3);
                    line(text + "RST " + std::to_string(n));
                } else {
                    Expression e = byteOperand(here);
                    emit(op == 0 ? 0xDB : 0xD3);
                    emit(e.value);
                    line(text + (op == 0 ? "IN " : "OUT ") + e.text);
                }
                break;
            }
            default: {  // instructions of one byte and no operand
                static const char* const Names[] = {"NOP", "HLT", "RLC", "RRC", "RAL", "RAR", "CMA", "STC", "CMC",
                                                    "DAA", "EI", "DI", "XCHG", "XTHL", "SPHL", "PCHL", "RIM", "SIM",
                                                    "RET", "RNZ", "RZ", "RNC", "RC", "RPO", "RPE", "RP", "RM"};
                static const unsigned Codes[] = {0x00, 0x76, 0x07, 0x0F, 0x17, 0x1F, 0x2F, 0x37, 0x3F,
                                                 0x27, 0xFB, 0xF3, 0xEB, 0xE3, 0xF9, 0xE9, 0x20, 0x30,
                                                 0xC9, 0xC0, 0xC8, 0xD0, 0xD8, 0xE0, 0xE8, 0xF0, 0xF8};
                const unsigned op = in.below(27);
                emit(Codes[op]);
                line(text + Names[op]);
            }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Choices in(data, size);
    Generator g(in);
    g.pc = in.word() % LastOrigin;
    g.line("        ORG " + std::to_string(g.pc) + "D");
    for (std::size_t i = 0; i < MaxStatements && !in.done() && g.pc < LastOrigin; ++i) g.statement();
    const unsigned finish = g.pc;
    for (unsigned at : g.forwardJumps) {
        g.bytes[static_cast<std::uint16_t>(at)] = static_cast<std::uint8_t>(finish & 0xFF);
        g.bytes[static_cast<std::uint16_t>(at + 1)] = static_cast<std::uint8_t>(finish >> 8);
    }
    g.line("FINISH:");
    g.line("        END");

    const as85conv::Conversion conversion = as85conv::convert(g.source, as85conv::Dialect::Intel);
    if (!conversion.refused.empty()) {
        as85fuzz::fail(Target, "line " + std::to_string(conversion.refused.front().line) +
                                   " refused: " + conversion.refused.front().reason + "\n" + g.source);
    }
    const as85fuzz::Outcome assembled = as85fuzz::assembleBytes(conversion.text, as85fuzz::workFolder());
    if (assembled.console.find(" No errors.") == std::string::npos) {
        as85fuzz::fail(Target, "errors in the listing of\n" + g.source + "\n" + assembled.listing);
    }
    const std::map<std::uint16_t, std::uint8_t> listed = as85fuzz::listedBytes(assembled.listing);
    if (listed != g.bytes) {
        auto [mine, theirs] = std::mismatch(g.bytes.begin(), g.bytes.end(), listed.begin(), listed.end());
        std::string where = "at the end";
        if (mine != g.bytes.end()) {
            where = "at " + std::to_string(mine->first) + " computed " + std::to_string(mine->second);
        }
        if (theirs != listed.end()) {
            where += ", listed " + std::to_string(theirs->second) + " at " + std::to_string(theirs->first);
        }
        as85fuzz::fail(Target, "other bytes than computed (" + where + ") for\n" + g.source + "\n" +
                                   conversion.text + "\n" + assembled.listing);
    }
    return 0;
}
