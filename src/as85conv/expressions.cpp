// Values and writing of operands. An operand is evaluated the way the
// source's assembler would, from the symbols the passes have learnt, and
// written again in as85's smaller expression language: an operator as85
// lacks is folded only when its operands are numbers and equates of numbers,
// or rewritten where an exact rewrite exists, and refused otherwise; an
// 8-bit operand the source's assembler takes as a negative byte (0FF00H to
// 0FFFFH) is wrapped in L( ); a sum that would draw as85's overflow letter
// is written as its value.
#include <numeric>
#include <string>
#include <vector>

#include "as85conv/converter.h"

namespace as85conv::detail {

Text atom(std::string text) { return {std::move(text), 2}; }

namespace {

// "(x)", "H(x)", "L(x)", built by appending: g++ 12 draws a false -Wrestrict
// warning from "(" + x + ")" where it inlines it.
std::string enclosed(const char* open, const std::string& inner) {
    std::string text(open);
    text += inner;
    text += ')';
    return text;
}

}  // namespace

std::string atLeast(const Text& t, int level) { return t.level >= level ? t.text : enclosed("(", t.text); }

std::string hexNumber(std::uint32_t value) {
    if (value < 10) return std::to_string(value);
    constexpr std::string_view Digits = "0123456789ABCDEF";
    std::string digits;
    std::uint32_t v = value;
    do {
        digits.insert(digits.begin(), Digits[v % 16]);
        v /= 16;
    } while (v != 0);
    if (digits.front() > '9') digits.insert(digits.begin(), '0');
    return digits + "H";
}

// A character as85's scanner takes inside a constant or an .ASCII text:
// NUL and form feed end its statement, and it drops carriage returns.
void checkCharacter(char c) {
    if (c == '\0' || c == '\f' || c == '\r' || c == '\n' || c == '\x1A') {
        throw Refusal("a string holds a control character (code " + std::to_string(static_cast<unsigned char>(c)) +
                      ") that as85 does not read inside a line");
    }
}

// ASM80 takes an instruction in parentheses for its code: CPI (DI) is CPI 0F3H.
// Only an instruction without operands, and not a name the source defines.
std::optional<std::uint8_t> Converter::instructionValue(const Node& inner) const {
    if (inner.kind != Node::Kind::Symbol) return std::nullopt;
    std::string name = upper(inner.text);
    if (symbols_.count(name) != 0) return std::nullopt;
    return codeWithoutOperands(name);
}

Evaluation Converter::evaluate(const Node& node, std::uint16_t here) const {
    Evaluation result;
    switch (node.kind) {
    case Node::Kind::Number:
    case Node::Kind::Char:
        result.value = static_cast<std::uint16_t>(node.value);
        return result;
    case Node::Kind::Here:
        result.value = here;
        result.constant = false;
        return result;
    case Node::Kind::Symbol: {
        std::string key = upper(node.text);
        auto it = symbols_.find(key);
        if (definedThisPass_.count(key) == 0) {
            result.forward = true;
            result.forwardName = node.text;
        }
        if (it == symbols_.end() || !it->second.known) {
            result.unknown = node.text;
            result.constant = false;
            return result;
        }
        result.value = it->second.value;
        result.constant = it->second.kind != SymbolKind::Label && it->second.constant;
        return result;
    }
    case Node::Kind::Paren:
        if (std::optional<std::uint8_t> code = instructionValue(*node.left)) {
            result.value = *code;
            return result;
        }
        return evaluate(*node.left, here);
    case Node::Kind::Unary: {
        result = evaluate(*node.left, here);
        if (!result.value) return result;
        std::uint16_t v = *result.value;
        if (node.op == "-") v = static_cast<std::uint16_t>(-v);
        if (node.op == "NOT") v = static_cast<std::uint16_t>(~v);
        if (node.op == "HIGH") v = static_cast<std::uint16_t>(v >> 8);
        if (node.op == "LOW") v = static_cast<std::uint16_t>(v & 0xFF);
        result.value = v;
        return result;
    }
    case Node::Kind::Binary:
        break;
    }
    // A long chain such as 1+2+3+... leans to the left: walk down its
    // left side in a loop, so that its length costs no stack.
    std::vector<const Node*> chain;
    const Node* bottom = &node;
    while (bottom->kind == Node::Kind::Binary) {
        chain.push_back(bottom);
        bottom = bottom->left.get();
    }
    return std::accumulate(chain.rbegin(), chain.rend(), evaluate(*bottom, here), [&](const Evaluation& left, const Node* link) {
        return combine(link->op, left, evaluate(*link->right, here));
    });
}

Evaluation Converter::combine(const std::string& op, const Evaluation& left, const Evaluation& right) {
    Evaluation result;
    result.constant = left.constant && right.constant;
    result.forward = left.forward || right.forward;
    result.unknown = left.unknown.empty() ? right.unknown : left.unknown;
    result.forwardName = left.forwardName.empty() ? right.forwardName : left.forwardName;
    if (!left.value || !right.value) return result;
    std::uint32_t a = *left.value;
    std::uint32_t b = *right.value;
    std::uint32_t v = 0;
    if (op == "+") v = a + b;
    else if (op == "-") v = a - b;
    else if (op == "*") v = a * b;
    else if (op == "/" || op == "MOD") {
        if (b == 0) throw Refusal("division by zero");
        v = op == "/" ? a / b : a % b;
    } else if (op == "AND") v = a & b;
    else if (op == "OR") v = a | b;
    else if (op == "XOR") v = a ^ b;
    else if (op == "SHL") v = b > 15 ? 0 : a << b;
    else if (op == "SHR") v = b > 15 ? 0 : a >> b;
    else if (op == "EQ") v = a == b ? 0xFFFF : 0;
    else if (op == "NE") v = a != b ? 0xFFFF : 0;
    else if (op == "LT") v = a < b ? 0xFFFF : 0;
    else if (op == "LE") v = a <= b ? 0xFFFF : 0;
    else if (op == "GT") v = a > b ? 0xFFFF : 0;
    else if (op == "GE") v = a >= b ? 0xFFFF : 0;
    result.value = static_cast<std::uint16_t>(v & 0xFFFF);
    return result;
}

std::uint16_t Converter::knownValue(const Node& node, std::uint16_t here) const {
    Evaluation e = evaluate(node, here);
    if (!e.value) throw Refusal("'" + e.unknown + "' is not defined");
    return *e.value;
}

// A value that must be known where it stands, as the location counter
// and conditions are: as85's first pass would not know it either.
std::uint16_t Converter::valueHere(const Node& node, std::uint16_t here, const char* what) const {
    Evaluation e = evaluate(node, here);
    if (!e.value || e.forward) {
        throw Refusal(std::string(what) + " uses '" + (e.unknown.empty() ? e.forwardName : e.unknown) +
                      "' before it is defined");
    }
    return *e.value;
}

Text Converter::emit(const Node& node, const Place& place) const {
    switch (node.kind) {
    case Node::Kind::Number:
        switch (node.radix) {
        case 16: return atom(node.text + "H");
        case 8: return atom(node.text + "Q");
        case 2: return atom(node.text + "#");
        default: return atom(node.value < 10 ? std::to_string(node.value) : node.text + ".");
        }
    case Node::Kind::Char:
        if (node.text.size() == 2) return atom(hexNumber(node.value));
        checkCharacter(node.text[0]);
        return atom("'" + node.text + "'");
    case Node::Kind::Symbol:
        return atom(nameFor(node.text));
    case Node::Kind::Here:
        if (place.hereText.empty()) {
            throw Refusal("'$' cannot be written here: as85's '.' differs at each byte of the list");
        }
        return atom(place.hereText);
    case Node::Kind::Paren:
        if (std::optional<std::uint8_t> code = instructionValue(*node.left)) return atom(hexNumber(*code));
        return atom(enclosed("(", emit(*node.left, place).text));
    case Node::Kind::Unary:
        if (node.op == "+") return emit(*node.left, place);
        if (node.op == "-") return {std::string("-").append(atLeast(emit(*node.left, place), 1)), 0};
        if (node.op == "HIGH") return atom(enclosed("H(", emitInner(*node.left, place)));
        if (node.op == "LOW") return atom(enclosed("L(", emitInner(*node.left, place)));
        return foldOrRefuse(node, place);
    case Node::Kind::Binary:
        break;
    }
    const std::string& op = node.op;
    if (op == "+" || op == "-") return emitSum(node, place);
    if (op == "*" || op == "/") {
        if (op == "/" && knownValue(*node.right, place.here) == 0) throw Refusal("division by zero");
        return {atLeast(emit(*node.left, place), 1) + op + atLeast(emit(*node.right, place), 2), 1};
    }
    return foldOrRefuse(node, place);
}

// sum -> term { (+ | -) term }, written in one walk up its left side with
// the running value, so that a sum of many terms costs time in
// proportion to its length. Where as85 would flag the running sum as an
// overflow, the sum so far is written as its value.
Text Converter::emitSum(const Node& node, const Place& place) const {
    std::vector<const Node*> chain;
    const Node* bottom = &node;
    while (bottom->kind == Node::Kind::Binary && (bottom->op == "+" || bottom->op == "-")) {
        chain.push_back(bottom);
        bottom = bottom->left.get();
    }
    Text text = emit(*bottom, place);
    Evaluation running = evaluate(*bottom, place.here);
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        const Node& term = *(*link)->right;
        const std::string& op = (*link)->op;
        Evaluation right = evaluate(term, place.here);
        bool overflow = running.value && right.value && overflows(*running.value, *right.value, op == "-");
        running = combine(op, running, right);
        if (overflow) {
            text = atom(hexNumber(*running.value));
            continue;
        }
        text.text += op;
        text.text += atLeast(emit(term, place), 1);
        text.level = 0;
    }
    return text;
}

// The operand of H( ) or L( ): its own parentheses would be doubled.
std::string Converter::emitInner(const Node& node, const Place& place) const {
    return emit(node.kind == Node::Kind::Paren ? *node.left : node, place).text;
}

// as85 flags a sum whose addends are both above 7FFFH and whose 16-bit
// result is below 7FFFH, a difference as the sum with the two's complement.
bool Converter::overflows(std::uint16_t a, std::uint16_t b, bool subtract) {
    std::uint32_t addend = subtract ? static_cast<std::uint16_t>(-b) : b;
    std::uint32_t sum = (a + addend) & 0xFFFF;
    return a > 0x7FFF && addend > 0x7FFF && sum < 0x7FFF;
}

// An operator as85 lacks: its value when the operands are constants,
// else a rewrite that is exact for every value, else a refusal.
Text Converter::foldOrRefuse(const Node& node, const Place& place) const {
    Evaluation e = evaluate(node, place.here);
    // An exact rewrite keeps the names a reader knows (H(RAMST) rather than
    // 20H); numbers alone are folded.
    bool folds = e.value && e.constant;
    if (folds && !namesSymbol(node)) return atom(hexNumber(*e.value));
    const std::string& op = node.op;
    if (node.kind == Node::Kind::Binary) {
        auto constantOf = [&](const Node& side) -> std::optional<std::uint16_t> {
            Evaluation s = evaluate(side, place.here);
            if (s.value && s.constant) return s.value;
            return std::nullopt;
        };
        std::optional<std::uint16_t> right = constantOf(*node.right);
        std::optional<std::uint16_t> left = constantOf(*node.left);
        // x AND 0FFFFH, x OR 0 and x XOR 0 are x.
        if ((op == "AND" && (right == 0xFFFF || left == 0xFFFF)) || ((op == "OR" || op == "XOR") && (right == 0 || left == 0))) {
            bool keepLeft = op == "AND" ? right == 0xFFFF : right == 0;
            return emit(keepLeft ? *node.left : *node.right, place);
        }
        if (op == "AND" && (right == 0xFF || left == 0xFF)) {
            return atom("L(" + emitInner(right == 0xFF ? *node.left : *node.right, place) + ")");
        }
        if (op == "AND" && (right == 0xFF00 || left == 0xFF00)) {
            return {"H(" + emitInner(right == 0xFF00 ? *node.left : *node.right, place) + ")*100H", 1};
        }
        if (op == "MOD" && right == 0x100) return atom("L(" + emitInner(*node.left, place) + ")");
        if ((op == "SHR" || op == "SHL") && right) {
            if (*right == 0) return emit(*node.left, place);
            if (*right > 15) return atom("0");
            if (op == "SHR" && *right == 8) return atom("H(" + emitInner(*node.left, place) + ")");
            std::string factor = hexNumber(1u << *right);
            return {atLeast(emit(*node.left, place), 1) + (op == "SHR" ? "/" : "*") + factor, 1};
        }
    }
    if (folds) return atom(hexNumber(*e.value));
    std::string name = e.unknown;
    if (name.empty()) name = firstVariable(node);
    throw Refusal("'" + op + "' has no exact equivalent here: " +
                  (name.empty() ? std::string("an operand is not a constant") : "'" + name + "' is not a constant"));
}

bool Converter::namesSymbol(const Node& node) const {
    if (node.kind == Node::Kind::Symbol) return true;
    if (node.kind == Node::Kind::Paren && instructionValue(*node.left)) return false;
    return (node.left && namesSymbol(*node.left)) || (node.right && namesSymbol(*node.right));
}

std::string Converter::firstVariable(const Node& node) const {
    if (node.kind == Node::Kind::Here) return "$";
    if (node.kind == Node::Kind::Symbol) {
        auto it = symbols_.find(upper(node.text));
        if (it == symbols_.end() || it->second.kind == SymbolKind::Label || !it->second.constant) return node.text;
        return "";
    }
    for (const Node* kid : {node.left.get(), node.right.get()}) {
        if (kid == nullptr) continue;
        std::string name = firstVariable(*kid);
        if (!name.empty()) return name;
    }
    return "";
}

// A byte operand: the source's assemblers take -256 to 255.
std::string Converter::emitByte(const Node& node, const Place& place) const {
    std::uint16_t value = knownValue(node, place.here);
    Text text = emit(node, place);
    if (value <= 0xFF) return text.text;
    if (value >= 0xFF00) return "L(" + text.text + ")";
    throw Refusal("the value " + hexNumber(value) + " does not fit in a byte");
}

std::string Converter::emitWord(const Node& node, const Place& place) const {
    knownValue(node, place.here);
    return emit(node, place).text;
}

}  // namespace as85conv::detail
