/*
 * Cuts a text buffer into editor lines and tokens, and converts between the protocol's positions
 * and byte offsets. tokenize splits the text with editorLines and runs tokenizeLine on each line;
 * tokenizeLine picks a word's kind by where it stands: labels and assignments first, then a
 * mnemonic or directive, then operands. offsetOf and replaceRange go through editorLines and
 * byteColumn, so an incremental change lands on the bytes the client meant, and utf16Column turns
 * byte columns back into protocol columns. Names compare through their upper-cased nameKey, and
 * mnemonics and directives are looked up in the simulator's descriptions.
 */
#include "as85lsp/source_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "sim/descriptions.h"

namespace as85lsp {

namespace {

// A leading '.' makes directives such as .ASCII and the location counter "." read as words.
bool isIdentStart(char c) {
    return c == '$' || c == '.' || c == '_' || std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool isNameChar(char c) {
    return isIdentStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// Every hexadecimal digit continues a number, so 0FFH reads its F's before the suffix, and 1000
// with no suffix is read whole.
bool isNumberChar(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Exact case: 'h' and 'q' are not suffixes but the start of the next name.
bool isRadixSuffix(char c) {
    return c == '#' || c == '.' || c == 'H' || c == 'Q';
}

// Entries are compared with a nameKey, so each is upper case.
constexpr std::array<std::string_view, 13> RegisterNames = {"B", "C", "D", "E", "H", "L", "M", "A",
                                                            "BC", "DE", "HL", "SP", "AF"};

std::size_t skipBlanks(std::string_view line, std::size_t at) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    return at;
}

// The tokens of one line. A statement is labels and assignments first,
// then the statement's word and its operands, then perhaps a comment.
void tokenizeLine(std::string_view line, std::size_t lineNumber, std::vector<Token>& tokens) {
    // It stays true across labels, so "A: B: NOP" gives two labels, and it turns false at an
    // assignment or at the first other token.
    bool labelPlace = true;  // still where labels and an assignment may stand
    // Only after a mnemonic is a register name tokenized as Register, so an "A" among a
    // directive's operands stays a Name.
    bool operandsOfInstruction = false;
    std::size_t at = 0;
    // Every token starts as a use, and its text is copied so it outlives the line's view.
    auto add = [&](TokenKind kind, std::size_t begin, std::size_t end) {
        tokens.push_back({kind, NameRole::Use, lineNumber, begin, end, std::string(line.substr(begin, end - begin))});
    };
    for (;;) {
        at = skipBlanks(line, at);
        if (at >= line.size()) return;
        const std::size_t begin = at;
        const char c = line[at];
        if (c == ';' || c == '\f' || c == '\0') {
            // A form feed or a NUL ends the statement as a comment does.
            add(TokenKind::Comment, begin, line.size());
            return;
        }
        if (isIdentStart(c)) {
            while (at < line.size() && isNameChar(line[at])) ++at;
            const std::string_view word = line.substr(begin, at - begin);
            const std::size_t next = skipBlanks(line, at);
            const char lookAhead = next < line.size() ? line[next] : ' ';
            // "X = 5" gives X as an Assignment; at stays before '=', which the next pass reads as
            // Punctuation. After "LOOP:", at moves past the colon and labelPlace stays true.
            if (labelPlace && (lookAhead == ':' || lookAhead == '=')) {
                add(TokenKind::Name, begin, at);
                tokens.back().role = lookAhead == ':' ? NameRole::Label : NameRole::Assignment;
                if (lookAhead == ':') at = next + 1;  // the next label or the statement follows
                labelPlace = lookAhead == ':';
                continue;
            }
            // A first word that is neither a mnemonic nor a directive falls through and is
            // tokenized as an operand word; operandsOfInstruction then stays false for the line.
            if (labelPlace) {
                labelPlace = false;
                if (isMnemonic(word)) {
                    add(TokenKind::Mnemonic, begin, at);
                    operandsOfInstruction = true;
                    continue;
                }
                if (isDirective(word)) {
                    add(TokenKind::Directive, begin, at);
                    if (nameKey(word) == ".ASCII") {
                        // The text between two equal delimiters, or to the
                        // end of the line when the second is missing.
                        std::size_t open = skipBlanks(line, at);
                        if (open < line.size()) {
                            // The delimiter is whatever character follows the blanks, so ".ASCII
                            // /HI/" gives the Text token "/HI/", delimiters included.
                            std::size_t close = line.find(line[open], open + 1);
                            at = close == std::string_view::npos ? line.size() : close + 1;
                            add(TokenKind::Text, open, at);
                        }
                    }
                    continue;
                }
            }
            // H( ) and L( ) are the byte functions, not registers or names.
            if (lookAhead == '(' && (nameKey(word) == "H" || nameKey(word) == "L")) {
                add(TokenKind::Punctuation, begin, at);
            } else if (operandsOfInstruction && isRegister(word)) {
                add(TokenKind::Register, begin, at);
            } else {
                add(TokenKind::Name, begin, at);
            }
            continue;
        }
        labelPlace = false;
        // Hex digits, then one suffix: "17Q" is one Number token, and so is "0FFH".
        if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
            while (at < line.size() && isNumberChar(line[at])) ++at;
            if (at < line.size() && isRadixSuffix(line[at])) ++at;
            add(TokenKind::Number, begin, at);
        } else if (c == '\'') {
            // The constant's value is the byte after the quote, as the
            // assembler reads it; a character of several bytes stays whole
            // in the token, which is shown as text.
            at = std::min(line.size(), at + 2);
            while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) ++at;
            if (at < line.size() && line[at] == '\'') ++at;
            add(TokenKind::Character, begin, at);
        } else {
            // Any other byte is a token of its own, so "(" and "," each stand alone.
            ++at;
            add(TokenKind::Punctuation, begin, at);
        }
    }
}

}  // namespace

// The last line is pushed even when empty: "A\n" gives "A" and "", and empty text gives one empty
// line. The views point into text, which must outlive them.
std::vector<std::string_view> editorLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\n' && text[at] != '\r') continue;
        lines.push_back(text.substr(start, at - start));
        if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
        start = at + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

std::vector<std::size_t> editorLineOfLineFeedLines(std::string_view text) {
    std::vector<std::size_t> editorLine = {0};
    std::size_t line = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\n') {
            editorLine.push_back(++line);
        } else if (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n')) {
            ++line;
        }
    }
    return editorLine;
}

// Every call splits the whole text again; the result is where the line's view starts in text plus
// the byte column within it.
std::size_t offsetOf(std::string_view text, Position at) {
    const std::vector<std::string_view> lines = editorLines(text);
    if (at.line >= lines.size()) return text.size();
    const std::string_view line = lines[at.line];
    return static_cast<std::size_t>(line.data() - text.data()) + byteColumn(line, at.character);
}

// Both ends are measured on the text before it changes, so the replace uses offsets of one text.
void replaceRange(std::string& text, Position start, Position end, std::string_view newText) {
    std::size_t from = offsetOf(text, start);
    std::size_t to = offsetOf(text, end);
    if (to < from) std::swap(from, to);
    text.replace(from, to - from, newText);
}

std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::vector<std::string_view> lines = editorLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) tokenizeLine(lines[i], i, tokens);
    return tokens;
}

// So "loop", "Loop" and "LOOP" share one key.
std::string nameKey(std::string_view name) {
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return key;
}

// Digits are not checked against the radix: "101#" is 5, but "19#" gives 1*2+9 = 11. The mask
// keeps each step to 16 bits, so "10000" is 0.
std::uint16_t numberValue(std::string_view token) {
    std::size_t digits = 0;
    while (digits < token.size() && isNumberChar(token[digits])) ++digits;
    const char suffix = digits < token.size() ? token[digits] : ' ';
    const unsigned radix = suffix == '#' ? 2 : suffix == 'Q' ? 8 : suffix == '.' ? 10 : 16;
    unsigned value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const auto c = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(token[i])));
        const unsigned digit = std::isdigit(c) != 0 ? c - '0' : c - 'A' + 10;
        value = (value * radix + digit) & 0xFFFF;
    }
    return static_cast<std::uint16_t>(value);
}

bool isMnemonic(std::string_view word) {
    return sim::findMnemonicDescription(word) != nullptr;
}

bool isDirective(std::string_view word) {
    return sim::findDirectiveDescription(word) != nullptr;
}

// Words longer than two bytes are rejected before a key is built.
bool isRegister(std::string_view word) {
    if (word.size() > 2) return false;
    const std::string key = nameKey(word);
    return std::find(RegisterNames.begin(), RegisterNames.end(), key) != RegisterNames.end();
}

bool isValidNewName(std::string_view text) {
    // "." is ruled out by name because it passes the character checks that follow.
    if (text.empty() || !isIdentStart(text.front()) || text == ".") return false;
    if (!std::all_of(text.begin(), text.end(), isNameChar)) return false;
    return !isMnemonic(text) && !isDirective(text) && !isRegister(text);
}

// Lead bytes count one unit, or two from F0 up; continuation bytes count none. "é" (two bytes)
// then "x": byte column 3 gives 2.
std::size_t utf16Column(std::string_view line, std::size_t byteColumn) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < std::min(byteColumn, line.size()); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if ((c & 0xC0) == 0x80) continue;  // a continuation byte
        units += c >= 0xF0 ? 2 : 1;        // four bytes make a surrogate pair
    }
    return units;
}

// It stops at the first lead byte reached once the count is met. For "😀a", column 1 gives byte 4,
// after the pair; a column past the line gives line.size().
std::size_t byteColumn(std::string_view line, std::size_t utf16Column) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        const auto c = static_cast<unsigned char>(line[i]);
        if ((c & 0xC0) != 0x80) {
            if (units >= utf16Column) break;
            units += c >= 0xF0 ? 2 : 1;
        }
        ++i;
    }
    return i;
}

}  // namespace as85lsp
