// Tokens and expressions of the Intel-style dialects. Numbers are decimal
// unless a suffix says otherwise (H, O or Q, B, D, in either case), and the
// digits must belong to the radix. Strings are quoted with apostrophes (M80
// also takes quotation marks), a doubled quote standing for itself. The
// CP/M assembler lets '$' stand inside names and numbers as a separator of
// no meaning, so it is dropped there.
#include "as85conv/intel_syntax.h"

#include <algorithm>
#include <cctype>

namespace as85conv {

namespace {

bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool startsName(char c, Dialect dialect) {
    return isLetter(c) || c == '?' || c == '@' || c == '_' || (dialect == Dialect::M80 && c == '.');
}

bool continuesName(char c, Dialect dialect) {
    return isLetter(c) || isDigit(c) || c == '?' || c == '@' || c == '_' ||
           (dialect == Dialect::M80 && (c == '$' || c == '.'));
}

int digitValue(char c) {
    if (isDigit(c)) return c - '0';
    char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return 99;
}

// digits: the run after the first digit, '$' separators already dropped.
Token number(std::string digits, std::size_t begin, std::size_t end) {
    Token token;
    token.kind = TokenKind::Number;
    token.begin = begin;
    token.end = end;
    char last = static_cast<char>(std::toupper(static_cast<unsigned char>(digits.back())));
    int radix = 10;
    bool suffixed = true;
    if (last == 'H') {
        radix = 16;
    } else if (last == 'O' || last == 'Q') {
        radix = 8;
    } else if (last == 'B') {
        radix = 2;
    } else if (last != 'D') {
        suffixed = false;
    }
    if (suffixed) digits.pop_back();
    std::uint32_t value = 0;
    for (char c : digits) {
        int digit = digitValue(c);
        if (digit >= radix) {
            throw Refusal("'" + digits + "' is not a number in radix " + std::to_string(radix));
        }
        value = value * static_cast<std::uint32_t>(radix) + static_cast<std::uint32_t>(digit);
        if (value > 0xFFFF) throw Refusal("the number '" + digits + "' does not fit in 16 bits");
    }
    token.text = upper(digits);
    token.value = value;
    token.radix = radix;
    return token;
}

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
        if (c == '\'' || (c == '"' && dialect == Dialect::M80)) {
            token.kind = TokenKind::String;
            ++i;
            for (;;) {
                if (i >= line.size()) throw Refusal("string without its closing quote");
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
        } else if (isDigit(c)) {
            std::string digits(1, c);
            ++i;
            while (i < line.size() && (isLetter(line[i]) || isDigit(line[i]) || (dialect == Dialect::Cpm && line[i] == '$'))) {
                if (line[i] != '$') digits += line[i];
                ++i;
            }
            token = number(digits, token.begin, i);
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
        } else if (std::string_view("+-*/(),:=").find(c) != std::string_view::npos) {
            token.kind = TokenKind::Punct;
            token.text = std::string(1, c);
            ++i;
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

// Recursive descent with the Intel precedence, lowest first:
//   OR XOR < AND < NOT < EQ NE LT LE GT GE < + - < * / MOD SHL SHR < HIGH LOW
class Parser {
public:
    Parser(const std::vector<Token>& tokens, std::size_t first, std::size_t last)
        : tokens_(tokens), pos_(first), last_(last) {}

    std::unique_ptr<Node> parseAll() {
        if (pos_ == last_) throw Refusal("missing operand");
        auto node = orExpr();
        if (pos_ != last_) throw Refusal("unexpected '" + std::string(text(pos_)) + "' in an expression");
        return node;
    }

private:
    const std::vector<Token>& tokens_;
    std::size_t pos_;
    std::size_t last_;
    int depth_ = 0;  // parentheses and prefix operators open around the current token

    // Each parenthesis and prefix operator goes one level deeper in the
    // parse and in the tree; the limit keeps both well inside the stack.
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

    std::string_view text(std::size_t at) const { return tokens_[at].text; }

    bool atWord(std::initializer_list<std::string_view> words) const {
        if (pos_ == last_ || tokens_[pos_].kind != TokenKind::Name) return false;
        std::string word = upper(tokens_[pos_].text);
        return std::find(words.begin(), words.end(), word) != words.end();
    }

    bool atPunct(std::string_view chars) const {
        return pos_ != last_ && tokens_[pos_].kind == TokenKind::Punct && chars.find(tokens_[pos_].text[0]) != std::string_view::npos;
    }

    static std::unique_ptr<Node> binary(std::string op, std::unique_ptr<Node> left, std::unique_ptr<Node> right) {
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Binary;
        node->op = std::move(op);
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    static std::unique_ptr<Node> unary(std::string op, std::unique_ptr<Node> operand) {
        auto node = std::make_unique<Node>();
        node->kind = Node::Kind::Unary;
        node->op = std::move(op);
        node->left = std::move(operand);
        return node;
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
        if (pos_ == last_) throw Refusal("an expression ends too early");
        const Token& token = tokens_[pos_];
        auto node = std::make_unique<Node>();
        switch (token.kind) {
        case TokenKind::Number:
            node->kind = Node::Kind::Number;
            node->text = token.text;
            node->value = token.value;
            node->radix = token.radix;
            ++pos_;
            return node;
        case TokenKind::String:
            if (token.text.empty() || token.text.size() > 2) {
                throw Refusal("a string of " + std::to_string(token.text.size()) + " characters has no value in an expression");
            }
            node->kind = Node::Kind::Char;
            node->text = token.text;
            for (char c : token.text) node->value = node->value * 256 + static_cast<unsigned char>(c);
            ++pos_;
            return node;
        case TokenKind::Dollar:
            node->kind = Node::Kind::Here;
            ++pos_;
            return node;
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
        }
        throw Refusal("unexpected '" + token.text + "' in an expression");
    }
};

}  // namespace

std::unique_ptr<Node> parseExpression(const std::vector<Token>& tokens, std::size_t first, std::size_t last) {
    return Parser(tokens, first, last).parseAll();
}

}  // namespace as85conv
