// Values and writing of operands. An operand is evaluated the way the
// source's assembler would, from the symbols the passes have learnt, and
// written again in as85's smaller expression language: an operator as85
// lacks is folded only when its operands are numbers and equates of numbers,
// or rewritten where an exact rewrite exists, and refused otherwise; an
// 8-bit operand the source's assembler takes as a negative byte (0FF00H to
// 0FFFFH) is wrapped in L( ); a sum that would draw as85's overflow letter
// is written as its value.
#include <cstdint>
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

std::uint16_t low16(std::int64_t value) { return static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFF); }

namespace {

// The operator as the source wrote it, for a message.
std::string written(const Node& node) { return node.text.empty() ? node.op : node.text; }

constexpr std::int64_t WideLimit = std::int64_t{1} << 31;

}  // namespace

// AS computes in integers wider than 31 bits, whose width differs between
// its versions; a value past 31 bits would differ too.
std::int64_t Converter::checkedWide(std::int64_t value) const {
    if (dialect_ == Dialect::As && (value >= WideLimit || value < -WideLimit)) {
        throw Refusal("a value past 31 bits: the source's assembler gives it a width of its own");
    }
    return value;
}

// A 16-bit value: AS takes -8000H to 0FFFFH where a word stands.
std::uint16_t Converter::word(std::int64_t value) const {
    if (value < -0x8000 || value > 0xFFFF) {
        throw Refusal("the value " + std::string(value < 0 ? "-" : "") + hexNumber(static_cast<std::uint32_t>(value < 0 ? -value : value)) +
                      " does not fit in 16 bits");
    }
    return low16(value);
}

// as85 computes in 16 bits: a quotient or a right shift it writes is exact
// when the source's value is one of those. Intel's always is; in AS it is
// checked, value by value (an unknown one is refused elsewhere).
bool Converter::within16(const Node& node, std::uint16_t here) const {
    if (dialect_ != Dialect::As) return true;
    Evaluation e = evaluate(node, here);
    return !e.value || (*e.value >= 0 && *e.value <= 0xFFFF);
}

// ASM80 takes an instruction in parentheses for its code: CPI (DI) is CPI 0F3H.
// Only an instruction without operands, and not a name the source defines.
std::optional<std::uint8_t> Converter::instructionValue(const Node& inner) const {
    if (inner.kind != Node::Kind::Symbol || dialect_ == Dialect::As) return std::nullopt;
    std::string name = upper(inner.text);
    if (symbols_.count(name) != 0) return std::nullopt;
    return codeWithoutOperands(name);
}

Evaluation Converter::evaluate(const Node& node, std::uint16_t here) const {
    Evaluation result;
    switch (node.kind) {
    case Node::Kind::Number:
    case Node::Kind::Char:
        result.value = node.value;
        return result;
    case Node::Kind::Here:
        result.value = here;
        result.constant = false;
        return result;
    case Node::Kind::Symbol: {
        std::string key = upper(node.text);
        if (strings_.count(key) != 0) throw Refusal("'" + node.text + "' stands for a string, which is converted only as an item of DB");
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
        std::int64_t v = *result.value;
        if (node.op == "-") v = -v;
        if (node.op == "NOT") v = ~v;
        if (node.op == "HIGH") v = low16(v) >> 8;
        if (node.op == "LOW") v = low16(v) & 0xFF;
        if (node.op == "LNOT") v = v == 0 ? 1 : 0;
        result.value = dialect_ == Dialect::As ? checkedWide(v) : low16(v);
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

Evaluation Converter::combine(const std::string& op, const Evaluation& left, const Evaluation& right) const {
    Evaluation result;
    result.constant = left.constant && right.constant;
    result.forward = left.forward || right.forward;
    result.wrapped = left.wrapped || right.wrapped;
    result.unknown = left.unknown.empty() ? right.unknown : left.unknown;
    result.forwardName = left.forwardName.empty() ? right.forwardName : left.forwardName;
    if (!left.value || !right.value) return result;
    std::int64_t a = *left.value;
    std::int64_t b = *right.value;
    bool as = dialect_ == Dialect::As;
    // Intel's comparisons give 0FFFFH for true, AS's give 1.
    std::int64_t yes = as ? 1 : 0xFFFF;
    std::int64_t v = 0;
    if (op == "+") v = a + b;
    else if (op == "-") v = a - b;
    else if (op == "*") v = a * b;
    else if (op == "/" || op == "MOD") {
        if (b == 0) throw Refusal("division by zero");
        v = op == "/" ? a / b : a % b;
    } else if (op == "AND") v = a & b;
    else if (op == "OR") v = a | b;
    else if (op == "XOR") v = a ^ b;
    else if (op == "SHL" || op == "SHR") {
        if (b < 0) throw Refusal("a shift by a negative count");
        if (as && op == "SHR" && a < 0) throw Refusal("a negative value shifted right: the source's assembler gives it a width of its own");
        std::int64_t width = as ? 32 : 16;
        v = b >= width ? 0 : op == "SHL" ? a * (std::int64_t{1} << b) : a >> b;
        if (as && op == "SHL" && b >= width && a != 0) checkedWide(WideLimit);
    } else if (op == "EQ") v = a == b ? yes : 0;
    else if (op == "NE") v = a != b ? yes : 0;
    else if (op == "LT") v = a < b ? yes : 0;
    else if (op == "LE") v = a <= b ? yes : 0;
    else if (op == "GT") v = a > b ? yes : 0;
    else if (op == "GE") v = a >= b ? yes : 0;
    else if (op == "LAND") v = a != 0 && b != 0 ? 1 : 0;
    else if (op == "LOR") v = a != 0 || b != 0 ? 1 : 0;
    else if (op == "LXOR") v = (a != 0) != (b != 0) ? 1 : 0;
    else if (op == "POW") {
        if (b < 0) throw Refusal("a negative power");
        v = 1;
        for (std::int64_t i = 0; i < b && v != 0; ++i) v = checkedWide(v * a);
    }
    bool lostBits = op == "SHL" && a != 0 && (b >= 16 || v > 0xFFFF);
    if (!as && (lostBits || ((op == "+" || op == "*") && v > 0xFFFF))) result.wrapped = true;
    result.value = as ? checkedWide(v) : low16(v);
    return result;
}

std::int64_t Converter::knownWide(const Node& node, std::uint16_t here) const {
    Evaluation e = evaluate(node, here);
    if (!e.value) throw Refusal("'" + e.unknown + "' is not defined");
    return *e.value;
}

std::uint16_t Converter::knownValue(const Node& node, std::uint16_t here) const { return word(knownWide(node, here)); }

// A value that must be known where it stands, as the location counter
// and conditions are: as85's first pass would not know it either.
std::int64_t Converter::wideHere(const Node& node, std::uint16_t here, const char* what) const {
    Evaluation e = evaluate(node, here);
    if (!e.value || e.forward) {
        throw Refusal(std::string(what) + " uses '" + (e.unknown.empty() ? e.forwardName : e.unknown) +
                      "' before it is defined");
    }
    return *e.value;
}

std::uint16_t Converter::valueHere(const Node& node, std::uint16_t here, const char* what) const {
    return word(wideHere(node, here, what));
}

Text Converter::emit(const Node& node, const Place& place) const {
    switch (node.kind) {
    case Node::Kind::Number:
        if (node.value > 0xFFFF) throw Refusal("the number " + hexNumber(node.value) + " does not fit in 16 bits here");
        switch (node.radix) {
        case 16: return atom(node.text + "H");
        case 8: return atom(node.text + "Q");
        case 2: return atom(node.text + "#");
        default: return atom(node.value < 10 ? std::to_string(node.value) : node.text + ".");
        }
    case Node::Kind::Char: {
        // A character that does not show, or that as85 ends or drops a line at, is its number.
        auto code = static_cast<unsigned char>(node.text[0]);
        if (node.text.size() == 2 || code < 0x20 || code >= 0x7F) return atom(hexNumber(node.value));
        return atom("'" + node.text + "'");
    }
    case Node::Kind::Symbol: {
        auto it = symbols_.find(upper(node.text));
        if (it != symbols_.end() && it->second.kind == SymbolKind::Predefined) return atom(hexNumber(low16(it->second.value)));
        return atom(nameFor(node.text));
    }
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
    if (op == "*" || (op == "/" && within16(*node.left, place.here) && within16(*node.right, place.here))) {
        if (op == "/" && knownWide(*node.right, place.here) == 0) throw Refusal("division by zero");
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
        bool overflow = running.value && right.value && overflows(low16(*running.value), low16(*right.value), op == "-");
        running = combine(op, running, right);
        if (overflow) {
            text = atom(hexNumber(low16(*running.value)));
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
    if (folds && !namesSymbol(node)) return atom(hexNumber(low16(*e.value)));
    const std::string& op = node.op;
    if (node.kind == Node::Kind::Binary) {
        auto constantOf = [&](const Node& side) -> std::optional<std::int64_t> {
            Evaluation s = evaluate(side, place.here);
            if (s.value && s.constant) return s.value;
            return std::nullopt;
        };
        std::optional<std::int64_t> right = constantOf(*node.right);
        std::optional<std::int64_t> left = constantOf(*node.left);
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
        bool leftWithin = within16(*node.left, place.here);
        if (op == "MOD" && right == 0x100 && leftWithin) return atom("L(" + emitInner(*node.left, place) + ")");
        if ((op == "SHR" || op == "SHL") && right && *right >= 0 && (op == "SHL" || leftWithin)) {
            if (*right == 0) return emit(*node.left, place);
            if (*right > 15) return atom("0");
            if (op == "SHR" && *right == 8) return atom("H(" + emitInner(*node.left, place) + ")");
            std::string factor = hexNumber(1u << *right);
            return {atLeast(emit(*node.left, place), 1) + (op == "SHR" ? "/" : "*") + factor, 1};
        }
    }
    if (folds) return atom(hexNumber(low16(*e.value)));
    std::string name = e.unknown;
    if (name.empty()) name = firstVariable(node);
    throw Refusal("'" + written(node) + "' has no exact equivalent here: " +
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

// A byte operand: the Intel family takes -256 to 255, AS -128 to 255.
std::string Converter::emitByte(const Node& node, const Place& place) const {
    std::int64_t value = knownWide(node, place.here);
    Text text = emit(node, place);
    if (value >= 0 && value <= 0xFF) return text.text;
    bool negative = dialect_ == Dialect::As ? value >= -0x80 && value < 0 : value >= 0xFF00;
    if (negative) return "L(" + text.text + ")";
    std::string shown = value < 0 ? "-" + hexNumber(static_cast<std::uint32_t>(-value)) : hexNumber(static_cast<std::uint32_t>(value));
    throw Refusal("the value " + shown + " does not fit in a byte");
}

std::string Converter::emitWord(const Node& node, const Place& place) const {
    knownValue(node, place.here);
    return emit(node, place).text;
}

}  // namespace as85conv::detail
