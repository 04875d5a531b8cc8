// Tokens and expressions of the Intel-style dialects. Numbers are decimal
// unless a suffix says otherwise (H, O or Q, B, D, in either case), and the
// digits must belong to the radix. Strings are quoted with apostrophes (M80
// also takes quotation marks), a doubled quote standing for itself. The
// CP/M assembler lets '$' stand inside names and numbers as a separator of
// no meaning, so it is dropped there. The AS dialect adds 0x1F and $1F for
// hexadecimal, backslash escapes in strings of either quote, and C-like
// operators of its own precedence.
#include "as85conv/intel_syntax.h"

#include <algorithm>
#include <cctype>

namespace as85conv {

namespace {

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool startsName(char c, Dialect dialect) {
    if (dialect == Dialect::As) return isLetter(c) || c == '_';
    return isLetter(c) || c == '?' || c == '@' || c == '_' || (dialect == Dialect::M80 && c == '.');
}

bool continuesName(char c, Dialect dialect) {
    if (dialect == Dialect::As) return isLetter(c) || isDigit(c) || c == '_';
    return isLetter(c) || isDigit(c) || c == '?' || c == '@' || c == '_' ||
           (dialect == Dialect::M80 && (c == '$' || c == '.'));
}

bool isHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// The largest number a dialect writes: 16 bits in the Intel family; AS
// counts in wider integers, of which values up to 31 bits mean the same in
// all its versions.
std::uint32_t largestNumber(Dialect dialect) { return dialect == Dialect::As ? 0x7FFFFFFF : 0xFFFF; }

int digitValue(char c) {
    if (isDigit(c)) return c - '0';
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return 99;
}

// digits: the run after the first digit, '$' separators already dropped;
// radix: 0 when a suffix gives it, else the radix a prefix gave.
Token number(std::string digits, std::size_t begin, std::size_t end, Dialect dialect, int prefixRadix = 0) {
    Token token;
    token.kind = TokenKind::Number;
    token.begin = begin;
    token.end = end;
    if (digits.empty()) throw Refusal("a number without digits");  // a bare 0x prefix
    char last = static_cast<char>(std::toupper(static_cast<unsigned char>(digits.back())));
    int radix = 10;
    bool suffixed = prefixRadix == 0;
    if (prefixRadix != 0) {
        radix = prefixRadix;
    } else if (last == 'H') {
        radix = 16;
    } else if (last == 'O' || last == 'Q') {
        radix = 8;
    } else if (last == 'B') {
        radix = 2;
    } else if (last != 'D') {
        suffixed = false;
    }
    if (suffixed) digits.pop_back();
    if (digits.empty()) throw Refusal("a number without digits");
    std::uint64_t value = 0;
    for (char c : digits) {
        int digit = digitValue(c);
        if (digit >= radix) {
            throw Refusal("'" + digits + "' is not a number in radix " + std::to_string(radix));
        }
        value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
        if (value > largestNumber(dialect)) {
            throw Refusal("the number '" + digits + "' does not fit in " + (dialect == Dialect::As ? "31" : "16") + " bits");
        }
    }
    // Written again with a suffix, a number starts with a digit.
    if (!isDigit(digits[0])) digits.insert(digits.begin(), '0');
    token.text = upper(digits);
    token.value = static_cast<std::uint32_t>(value);
    token.radix = radix;
    return token;
}

// The byte a backslash escape in an AS string stands for; `at` is on the
// backslash and moves past the escape. Numeric escapes other than \0 and
// \x are refused: assemblers read their digits in different radixes.
char escaped(std::string_view line, std::size_t& at) {
    if (at + 1 >= line.size()) throw Refusal("string without its closing quote");
    char c = line[at + 1];
    at += 2;
    switch (c) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'e': return '\x1B';
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'v': return '\v';
    case '\\':
    case '\'':
    case '"': return c;
    case '0':
        if (at < line.size() && isDigit(line[at])) break;
        return '\0';
    case 'x':
    case 'X': {
        std::size_t begin = at;
        unsigned value = 0;
        while (at < line.size() && at < begin + 2 && isHexDigit(line[at])) value = value * 16 + static_cast<unsigned>(digitValue(line[at++]));
        if (at == begin) break;
        return static_cast<char>(value);
    }
    default: break;
    }
    std::string shown = std::string("\\") + c;
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) shown = "a backslash before (code " + std::to_string(static_cast<unsigned char>(c)) + ")";
    throw Refusal("the escape '" + shown + "' in a string is not converted");
}

// The AS dialect's operators of two characters, read before those of one.
constexpr std::string_view AsPairs[] = {"<<", ">>", "<=", ">=", "<>", "==", "!=", "&&", "||", "~~", "!!", "><"};

}  // namespace

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

Tokens tokenize(std::string_view line, Dialect dialect) {
    Tokens result;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == ';') break;
        if (c == '\f') {
            // as85 ends a statement at a form feed; here it is only a blank.
            std::size_t next = line.find_first_not_of(" \t\r\f", i);
            if (next == std::string_view::npos || line[next] == ';') break;
            throw Refusal("a form feed stands inside the statement; as85 would end the statement there");
        }
        Token token;
        token.begin = i;
        if (c == '\'' || (c == '"' && (dialect == Dialect::M80 || dialect == Dialect::As))) {
            token.kind = TokenKind::String;
            ++i;
            for (;;) {
                if (i >= line.size()) throw Refusal("string without its closing quote");
                if (line[i] == '\\' && dialect == Dialect::As) {
                    token.text += escaped(line, i);
                    continue;
                }
                if (line[i] == c && dialect == Dialect::As) {
                    ++i;
                    break;
                }
                if (line[i] == c) {
                    if (i + 1 < line.size() && line[i + 1] == c) {
                        token.text += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                token.text += line[i++];
            }
        } else if (dialect == Dialect::As && (c == '0' || c == '$') && i + 1 < line.size() &&
                   ((c == '0' && (line[i + 1] == 'x' || line[i + 1] == 'X')) || (c == '$' && isHexDigit(line[i + 1])))) {
            // 0x1F or $1F: hexadecimal digits after the prefix.
            i += c == '0' ? 2 : 1;
            std::size_t begin = i;
            while (i < line.size() && (isLetter(line[i]) || isDigit(line[i]))) ++i;
            token = number(std::string(line.substr(begin, i - begin)), token.begin, i, dialect, 16);
        } else if (isDigit(c)) {
            std::string digits(1, c);
            ++i;
            while (i < line.size() && (isLetter(line[i]) || isDigit(line[i]) || (dialect == Dialect::Cpm && line[i] == '$'))) {
                if (line[i] != '$') digits += line[i];
                ++i;
            }
            token = number(digits, token.begin, i, dialect);
        } else if (startsName(c, dialect)) {
            token.kind = TokenKind::Name;
            while (i < line.size() && (continuesName(line[i], dialect) || (dialect == Dialect::Cpm && line[i] == '$'))) {
                if (!(dialect == Dialect::Cpm && line[i] == '$')) token.text += line[i];
                ++i;
            }
            if (token.text == ".") throw Refusal("a lone '.' is as85's location counter, not a name");
        } else if (c == '$') {
            token.kind = TokenKind::Dollar;
            token.text = "$";
            ++i;
        } else if (c == '!' && dialect == Dialect::Cpm) {
            throw Refusal("'!' puts several statements on one line; as85 takes one a line");
        } else if (std::string_view("+-*/(),:=").find(c) != std::string_view::npos ||
                   (dialect == Dialect::As && std::string_view("&|^~!<>#?").find(c) != std::string_view::npos)) {
            token.kind = TokenKind::Punct;
            token.text = std::string(1, c);
            if (dialect == Dialect::As && i + 1 < line.size()) {
                std::string pair(line.substr(i, 2));
                if (std::find(std::begin(AsPairs), std::end(AsPairs), pair) != std::end(AsPairs)) token.text = pair;
            }
            i += token.text.size();
        } else {
            auto code = static_cast<unsigned char>(c);
            // A control or 8-bit byte would not show in a message: its code does.
            if (code < 0x20 || code >= 0x7F) throw Refusal("unexpected character (code " + std::to_string(code) + ")");
            throw Refusal(std::string("unexpected character '") + c + "'");
        }
        token.end = i;
        result.tokens.push_back(std::move(token));
    }
    result.commentStart = i < line.size() ? i : line.size();
    return result;
}

namespace {

// Each parenthesis and prefix operator goes one level deeper in the parse
// and in the tree; the limit keeps both well inside the stack.
class Deeper {
public:
    explicit Deeper(int& depth) : depth_(depth) {
        if (++depth_ > MaxNesting) {
            throw Refusal("the expression nests deeper than " + std::to_string(MaxNesting) +
                          " parentheses and prefix operators");
        }
    }
    ~Deeper() { --depth_; }
    Deeper(const Deeper&) = delete;
    Deeper& operator=(const Deeper&) = delete;

private:
    int& depth_;
};

std::unique_ptr<Node> binary(std::string op, std::unique_ptr<Node> left, std::unique_ptr<Node> right) {
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::Binary;
    node->op = std::move(op);
    node->left = std::move(left);
    node->right = std::move(right);
    return node;
}

std::unique_ptr<Node> unary(std::string op, std::unique_ptr<Node> operand) {
    auto node = std::make_unique<Node>();
    node->kind = Node::Kind::Unary;
    node->op = std::move(op);
    node->left = std::move(operand);
    return node;
}

// A number, a string or `$` as a leaf of the tree; nullptr for any other token.
std::unique_ptr<Node> leaf(const Token& token) {
    auto node = std::make_unique<Node>();
    switch (token.kind) {
    case TokenKind::Number:
        node->kind = Node::Kind::Number;
        node->text = token.text;
        node->value = token.value;
        node->radix = token.radix;
        return node;
    case TokenKind::String:
        if (token.text.empty() || token.text.size() > 2) {
            throw Refusal("a string of " + std::to_string(token.text.size()) + " characters has no value in an expression");
        }
        node->kind = Node::Kind::Char;
        node->text = token.text;
        for (char c : token.text) node->value = node->value * 256 + static_cast<unsigned char>(c);
        return node;
    case TokenKind::Dollar:
        node->kind = Node::Kind::Here;
        return node;
    default:
        return nullptr;
    }
}

// The tokens of one expression and the place a parser reads at.
class Reader {
public:
    Reader(const std::vector<Token>& tokens, std::size_t first, std::size_t last)
        : tokens_(tokens), pos_(first), last_(last) {}

protected:
    // The whole range, as `parse` reads it from the loosest operator down.
    template <typename Parse>
    std::unique_ptr<Node> whole(Parse parse) {
        if (pos_ == last_) throw Refusal("missing operand");
        auto node = parse();
        // cppcheck-suppress knownConditionTrueFalse -- parse() moves pos_ through the parser's members
        if (pos_ != last_) throw Refusal("unexpected '" + tokens_[pos_].text + "' in an expression");
        return node;
    }

    // A number, a string or `$`, taken; nullptr before any other token.
    std::unique_ptr<Node> takeLeaf() {
        if (pos_ == last_) throw Refusal("an expression ends too early");
        auto node = leaf(tokens_[pos_]);
        if (node) ++pos_;
        return node;
    }

    const std::vector<Token>& tokens_;
    std::size_t pos_;
    std::size_t last_;
    int depth_ = 0;  // parentheses and prefix operators open around the current token
};

// Recursive descent with the Intel precedence, lowest first:
//   OR XOR < AND < NOT < EQ NE LT LE GT GE < + - < * / MOD SHL SHR < HIGH LOW
class Parser : Reader {
public:
    using Reader::Reader;

    std::unique_ptr<Node> parseAll() {
        return whole([this] { return orExpr(); });
    }

private:
    bool atWord(std::initializer_list<std::string_view> words) const {
        if (pos_ == last_ || tokens_[pos_].kind != TokenKind::Name) return false;
        std::string word = upper(tokens_[pos_].text);
        return std::find(words.begin(), words.end(), word) != words.end();
    }

    bool atPunct(std::string_view chars) const {
        return pos_ != last_ && tokens_[pos_].kind == TokenKind::Punct && chars.find(tokens_[pos_].text[0]) != std::string_view::npos;
    }

    std::string takeOp() { return upper(tokens_[pos_++].text); }

    // orExpr -> andExpr { (OR | XOR) andExpr }
    std::unique_ptr<Node> orExpr() {
        auto node = andExpr();
        while (atWord({"OR", "XOR"})) {
            std::string op = takeOp();
            node = binary(op, std::move(node), andExpr());
        }
        return node;
    }

    // andExpr -> notExpr { AND notExpr }
    std::unique_ptr<Node> andExpr() {
        auto node = notExpr();
        while (atWord({"AND"})) {
            std::string op = takeOp();
            node = binary(op, std::move(node), notExpr());
        }
        return node;
    }

    // notExpr -> NOT notExpr | relation
    std::unique_ptr<Node> notExpr() {
        if (atWord({"NOT"})) {
            Deeper deeper(depth_);
            std::string op = takeOp();
            return unary(op, notExpr());
        }
        return relation();
    }

    // relation -> sum { (EQ | NE | LT | LE | GT | GE) sum }
    std::unique_ptr<Node> relation() {
        auto node = sum();
        while (atWord({"EQ", "NE", "LT", "LE", "GT", "GE"})) {
            std::string op = takeOp();
            node = binary(op, std::move(node), sum());
        }
        return node;
    }

    // sum -> [+ | -] product { (+ | -) product }; a leading sign applies to
    // the whole first product, so -8/2 is -(8/2)
    std::unique_ptr<Node> sum() {
        std::unique_ptr<Node> node;
        if (atPunct("+-")) {
            Deeper deeper(depth_);
            std::string op = takeOp();
            node = unary(op, product());
        } else {
            node = product();
        }
        while (atPunct("+-")) {
            std::string op = takeOp();
            node = binary(op, std::move(node), product());
        }
        return node;
    }

    // product -> byteOf { (* | / | MOD | SHL | SHR) byteOf }
    std::unique_ptr<Node> product() {
        auto node = byteOf();
        while (atPunct("*/") || atWord({"MOD", "SHL", "SHR"})) {
            std::string op = takeOp();
            node = binary(op, std::move(node), byteOf());
        }
        return node;
    }

    // byteOf -> (HIGH | LOW) byteOf | primary
    std::unique_ptr<Node> byteOf() {
        if (atWord({"HIGH", "LOW"})) {
            Deeper deeper(depth_);
            std::string op = takeOp();
            return unary(op, byteOf());
        }
        return primary();
    }

    // primary -> ( orExpr ) | number | string | name | $ | (+ | -) primary
    std::unique_ptr<Node> primary() {
        if (auto node = takeLeaf()) return node;
        const Token& token = tokens_[pos_];
        auto node = std::make_unique<Node>();
        switch (token.kind) {
        case TokenKind::Name:
            if (atWord({"NOT", "AND", "OR", "XOR", "MOD", "SHL", "SHR", "EQ", "NE", "LT", "LE", "GT", "GE", "NUL"})) {
                throw Refusal("unexpected '" + token.text + "' in an expression");
            }
            node->kind = Node::Kind::Symbol;
            node->text = token.text;
            ++pos_;
            return node;
        case TokenKind::Punct:
            if (token.text == "(") {
                Deeper deeper(depth_);
                ++pos_;
                node->kind = Node::Kind::Paren;
                node->left = orExpr();
                if (!atPunct(")")) throw Refusal("missing ')'");
                ++pos_;
                return node;
            }
            if (token.text == "+" || token.text == "-") {
                Deeper deeper(depth_);
                std::string op = takeOp();
                return unary(op, primary());
            }
            break;
        default:
            break;
        }
        throw Refusal("unexpected '" + token.text + "' in an expression");
    }
};

// The AS dialect's binary operators, by rank: 3 binds tightest, 14 least.
// Its bit operators bind tighter than its arithmetic: 1+2<<3 is 17 there,
// 2*3&1 is 2. Each becomes the operator of the Intel tree that means the
// same; comparisons and the logical ones give 1 or 0.
struct AsOperator {
    std::string_view token;
    const char* op;
    int rank;
};

constexpr AsOperator AsOperators[] = {
    {"<<", "SHL", 3}, {">>", "SHR", 3}, {"><", "MIRROR", 4}, {"&", "AND", 5}, {"|", "OR", 6}, {"!", "XOR", 7},
    {"^", "POW", 8},  {"*", "*", 9},    {"/", "/", 9},       {"#", "MOD", 9}, {"+", "+", 10}, {"-", "-", 10},
    {"&&", "LAND", 11}, {"||", "LOR", 12}, {"!!", "LXOR", 13}, {"=", "EQ", 14}, {"==", "EQ", 14}, {"<>", "NE", 14},
    {"!=", "NE", 14}, {"<", "LT", 14},   {"<=", "LE", 14},    {">", "GT", 14}, {">=", "GE", 14},
};
constexpr int LoosestRank = 14;

// The prefix operators: a sign, ~ (bits), ! and ~~ (logical).
struct AsPrefix {
    std::string_view token;
    const char* op;
};

constexpr AsPrefix AsPrefixes[] = {{"-", "-"}, {"+", "+"}, {"~", "NOT"}, {"!", "LNOT"}, {"~~", "LNOT"}};

class AsParser : Reader {
public:
    using Reader::Reader;

    std::unique_ptr<Node> parseAll() {
        return whole([this] { return expression(LoosestRank); });
    }

private:
    const AsOperator* binaryAt(int rank) const {
        if (pos_ == last_ || tokens_[pos_].kind != TokenKind::Punct) return nullptr;
        const std::string& text = tokens_[pos_].text;
        const AsOperator* found = std::find_if(std::begin(AsOperators), std::end(AsOperators),
                                               [&](const AsOperator& o) { return o.rank == rank && o.token == text; });
        return found == std::end(AsOperators) ? nullptr : found;
    }

    // expression(rank) -> expression(rank - 1) { operator-of-rank expression(rank - 1) }
    std::unique_ptr<Node> expression(int rank) {
        if (rank < 3) return prefixed();
        auto node = expression(rank - 1);
        while (const AsOperator* o = binaryAt(rank)) {
            if (std::string_view(o->op) == "MIRROR") throw Refusal("'><' (bits in mirror order) is not converted");
            ++pos_;
            if (std::string_view(o->op) == "POW" && node->kind == Node::Kind::Binary && node->op == "POW") {
                throw Refusal("'^' after '^' without parentheses: which one goes first is not converted");
            }
            node = binary(o->op, std::move(node), expression(rank - 1));
            node->text = o->token;
        }
        return node;
    }

    std::unique_ptr<Node> prefixed() {
        if (pos_ != last_ && tokens_[pos_].kind == TokenKind::Punct) {
            for (const AsPrefix& p : AsPrefixes) {
                if (p.token != tokens_[pos_].text) continue;
                Deeper deeper(depth_);
                ++pos_;
                auto node = unary(p.op, prefixed());
                node->text = p.token;
                return node;
            }
        }
        return primary();
    }

    bool atParenthesis(std::size_t at) const {
        return at < last_ && tokens_[at].kind == TokenKind::Punct && tokens_[at].text == "(";
    }

    // primary -> ( expression ) | HIGH ( e ) | LOW ( e ) | HI ( e ) | LO ( e ) | number | string | name | $
    std::unique_ptr<Node> primary() {
        if (auto node = takeLeaf()) return node;
        const Token& token = tokens_[pos_];
        if (token.kind == TokenKind::Name) {
            std::string word = upper(token.text);
            bool byteOf = word == "HIGH" || word == "LOW" || word == "HI" || word == "LO";
            if (byteOf && atParenthesis(pos_ + 1)) {
                Deeper deeper(depth_);
                ++pos_;
                return unary(word == "HIGH" || word == "HI" ? "HIGH" : "LOW", primary());
            }
            auto node = std::make_unique<Node>();
            node->kind = Node::Kind::Symbol;
            node->text = token.text;
            ++pos_;
            return node;
        }
        if (atParenthesis(pos_)) {
            Deeper deeper(depth_);
            ++pos_;
            auto node = std::make_unique<Node>();
            node->kind = Node::Kind::Paren;
            node->left = expression(LoosestRank);
            if (pos_ == last_ || tokens_[pos_].text != ")" || tokens_[pos_].kind != TokenKind::Punct) throw Refusal("missing ')'");
            ++pos_;
            return node;
        }
        throw Refusal("unexpected '" + token.text + "' in an expression");
    }
};

// How tightly C binds the operators it shares with AS, tightest first; 0
// for those C has not (AS's power, logical XOR, and '!' between operands).
int cRank(const Node& node) {
    constexpr std::pair<std::string_view, int> Ranks[] = {
        {"*", 3},  {"/", 3},  {"MOD", 3}, {"+", 4},  {"-", 4},   {"SHL", 5},  {"SHR", 5}, {"LT", 6},
        {"LE", 6}, {"GT", 6}, {"GE", 6},  {"EQ", 7}, {"NE", 7},  {"AND", 8},  {"OR", 10}, {"LAND", 11},
        {"LOR", 12},
    };
    if (node.kind != Node::Kind::Binary) return 0;
    for (auto [op, rank] : Ranks)
        if (op == node.op) return rank;
    return 0;
}

}  // namespace

std::string readsOtherwiseInC(const Node& node) {
    if (node.kind != Node::Kind::Binary && node.kind != Node::Kind::Unary && node.kind != Node::Kind::Paren) return "";
    for (const Node* child : {node.left.get(), node.right.get()}) {
        if (child == nullptr) continue;
        if (cRank(node) != 0 && cRank(*child) > cRank(node)) {
            return "AS binds '" + child->text + "' tighter than '" + node.text + "' and C the other way round: " +
                   "the conversion follows AS";
        }
        std::string inside = readsOtherwiseInC(*child);
        if (!inside.empty()) return inside;
    }
    return "";
}

std::unique_ptr<Node> parseExpression(const std::vector<Token>& tokens, std::size_t first, std::size_t last, Dialect dialect) {
    if (dialect == Dialect::As) return AsParser(tokens, first, last).parseAll();
    return Parser(tokens, first, last).parseAll();
}

}  // namespace as85conv
