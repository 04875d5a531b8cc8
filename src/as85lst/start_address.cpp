#include "as85lst/start_address.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace as85lst {

namespace {

bool isIdentStart(char c) {
    return c == '$' || c == '.' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isNameChar(char c) {
    return isIdentStart(c) || (c >= '0' && c <= '9');
}

bool isNumberChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

unsigned digitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    return static_cast<unsigned>((c & ~0x20) - 'A' + 10);
}

// The operand cannot be given exactly; what() says why.
struct Unreadable {
    std::string why;
};

// The tokens of a source line, as the assembler cuts them: blanks and tabs
// between tokens, identifiers upper-cased, numbers with their radix suffix,
// character constants; ';' and the line's end end the statement.
class Tokens {
public:
    explicit Tokens(std::string_view text) : text_(text) {}

    void skipBlanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    }
    bool atEnd() {
        skipBlanks();
        return at_ >= text_.size() || text_[at_] == ';' || text_[at_] == '\f';
    }
    char peek() {
        skipBlanks();
        return at_ < text_.size() ? text_[at_] : '\0';
    }
    bool take(char c) {
        if (atEnd() || text_[at_] != c) return false;
        ++at_;
        return true;
    }
    std::optional<std::string> name() {
        if (atEnd() || !isIdentStart(text_[at_])) return std::nullopt;
        std::string name;
        while (at_ < text_.size() && isNameChar(text_[at_])) {
            char c = text_[at_++];
            name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        return name;
    }
    // A number: its run of hex digits counts in the radix the character
    // after it names ('#' 2, 'Q' 8, '.' 10, anything else 16), every digit
    // with its hexadecimal value, kept to 16 bits; '#', 'Q', '.' and 'H' are
    // consumed. A character constant: the code of the character after the
    // apostrophe, and the closing apostrophe.
    std::optional<std::uint16_t> number() {
        if (atEnd()) return std::nullopt;
        if (text_[at_] == '\'') {
            if (at_ + 1 >= text_.size()) return std::nullopt;
            auto value = static_cast<std::uint16_t>(static_cast<unsigned char>(text_[at_ + 1]));
            at_ += 2;
            if (at_ < text_.size() && text_[at_] == '\'') ++at_;
            return value;
        }
        if (text_[at_] < '0' || text_[at_] > '9') return std::nullopt;
        std::size_t end = at_;
        while (end < text_.size() && isNumberChar(text_[end])) ++end;
        const char suffix = end < text_.size() ? text_[end] : '\0';
        const unsigned radix = suffix == '#' ? 2 : suffix == 'Q' ? 8 : suffix == '.' ? 10 : 16;
        unsigned value = 0;
        for (; at_ < end; ++at_) value = (value * radix + digitValue(text_[at_])) & 0xFFFF;
        if (suffix == '#' || suffix == 'Q' || suffix == '.' || suffix == 'H') ++at_;
        return static_cast<std::uint16_t>(value);
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

class Evaluator {
public:
    Evaluator(Tokens& tokens, const Listing& listing) : tokens_(tokens), listing_(listing) {}

    // expression -> ['+' | '-'] term { ('+' | '-') term }
    std::uint16_t expression() {
        unsigned value = 0;
        char op = '+';
        if (tokens_.take('-')) op = '-';
        else tokens_.take('+');
        for (;;) {
            const unsigned right = term();
            value = op == '+' ? value + right : value - right;
            if (tokens_.take('+')) op = '+';
            else if (tokens_.take('-')) op = '-';
            else return static_cast<std::uint16_t>(value & 0xFFFF);
        }
    }

private:
    // term -> factor { ('*' | '/') factor }
    unsigned term() {
        unsigned value = factor();
        for (;;) {
            if (tokens_.take('*')) {
                value = (value * factor()) & 0xFFFF;
            } else if (tokens_.take('/')) {
                const unsigned divisor = factor();
                if (divisor == 0) throw Unreadable{"it divides by zero"};
                value /= divisor;
            } else {
                return value;
            }
        }
    }

    // factor -> '(' expression ')' | primary
    unsigned factor() {
        if (!tokens_.take('(')) return primary();
        const unsigned value = expression();
        if (!tokens_.take(')')) throw Unreadable{"a parenthesis is not closed"};
        return value;
    }

    // primary -> 'H' '(' expression ')' | 'L' '(' expression ')' | name | number
    unsigned primary() {
        if (auto number = tokens_.number()) return *number;
        std::optional<std::string> name = tokens_.name();
        if (!name) throw Unreadable{"it is not an expression"};
        if ((*name == "H" || *name == "L") && tokens_.peek() == '(') {
            const unsigned value = factor();
            return *name == "H" ? value >> 8 : value & 0xFF;
        }
        if (*name == ".") throw Unreadable{"the location counter '.' is not in the listing"};
        for (const Symbol& symbol : listing_.symbols) {
            if (symbol.name != *name) continue;
            if (!symbol.value || symbol.kind != ' ') throw Unreadable{*name + " is not an absolute address"};
            return *symbol.value;
        }
        throw Unreadable{*name + " is not in the symbol table"};
    }

    Tokens& tokens_;
    const Listing& listing_;
};

}  // namespace

// Lines after .END are not read, so a .END statement is the last line of
// the body with text; its labels come first.
Start readStart(const Listing& listing) {
    Start start;
    const auto last = std::find_if(listing.lines.rbegin(), listing.lines.rend(),
                                   [](const BodyLine& line) { return !line.continuation(); });
    if (last == listing.lines.rend()) return start;
    Tokens tokens(last->text);
    std::optional<std::string> word = tokens.name();
    while (word && tokens.take(':')) word = tokens.name();
    if (word != ".END" || tokens.atEnd()) return start;
    const std::string at = where(listing, last->fileLine) + "the start address after .END cannot be read: ";
    if (last->errorLetter != ' ') {
        start.unreadable = at + "the line has the error letter " + std::string(1, last->errorLetter);
        return start;
    }
    try {
        Evaluator evaluator(tokens, listing);
        const std::uint16_t address = evaluator.expression();
        if (!tokens.atEnd()) throw Unreadable{"text follows the expression"};
        start.address = address;
    } catch (const Unreadable& unreadable) {
        start.unreadable = at + unreadable.why;
    }
    return start;
}

}  // namespace as85lst
