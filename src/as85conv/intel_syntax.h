// The Intel-style source line: its tokens, and its operand expressions as
// trees with the precedence of the Intel dialects (operators as words,
// decimal by default, HIGH and LOW), so that each can be rewritten into
// as85's smaller expression language.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "as85conv/convert.h"

namespace as85conv {

// A line that cannot be converted exactly; what() is the reason.
class Refusal : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TokenKind { Name, Number, String, Dollar, Punct };

struct Token {
    TokenKind kind = TokenKind::Punct;
    std::size_t begin = 0;  // span in the line
    std::size_t end = 0;
    std::string text;  // a name as written ('$' separators dropped in the CP/M dialect),
                       // the characters of a string, the punctuation character,
                       // or the digits of a number without its radix letter
    std::uint32_t value = 0;  // a number's value
    int radix = 10;
};

struct Tokens {
    std::vector<Token> tokens;
    std::size_t commentStart = 0;  // where ';' stands, or the line's length
};

// Throws Refusal for what no dialect here reads: an unclosed string, a
// digit outside its radix, a character that is no token.
Tokens tokenize(std::string_view line, Dialect dialect);

std::string upper(std::string_view text);

struct Node {
    enum class Kind { Number, Char, Symbol, Here, Paren, Unary, Binary };
    Kind kind = Kind::Number;
    std::string op;    // Unary and Binary: "+", "-", "*", "/", or the operator word in upper case
                       // (the AS dialect's operators by the word of the same meaning; POW, and
                       // LAND, LOR, LXOR, LNOT for its logical ones)
    std::string text;  // Number: its digits; Symbol: the name as written; Unary and Binary: the operator as written
    std::uint32_t value = 0;  // Number and Char
    int radix = 10;
    std::unique_ptr<Node> left;   // the operand of Paren and Unary
    std::unique_ptr<Node> right;
};

// How deep parentheses and prefix operators (NOT, HIGH, LOW, a sign) may
// nest in one expression; deeper is refused.
constexpr int MaxNesting = 64;

// Where an AS expression written without parentheses groups otherwise than
// C would group it (1+2<<3 is 1+(2<<3) in AS): a note, or "".
std::string readsOtherwiseInC(const Node& node);

// expression over tokens[first, last); throws Refusal when it is not one.
std::unique_ptr<Node> parseExpression(const std::vector<Token>& tokens, std::size_t first, std::size_t last, Dialect dialect);

}  // namespace as85conv
