#include "as85lst/explanations.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>

#include "output/listing_layout.h"

namespace as85lst {

namespace {

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

bool isNameCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '$' || c == '.' || c == '_';
}

std::string_view trimmed(std::string_view text) {
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A statement cut into its words: labels dropped (a word and ':'), the
// mnemonic or directive, and the operand text, comment left out.
struct Statement {
    std::string mnemonic;   // upper case
    std::string operands;   // as written, trimmed
    std::string firstWord;  // upper case, whatever it is: an Intel-style label has no colon
    std::string secondWord;
};

// The words of a statement; names only, so that a quoted ';' in a
// character constant may cut it short, which no rule below minds.
Statement cut(std::string_view text) {
    text = text.substr(0, text.find(';'));
    std::vector<std::string_view> words;
    std::size_t at = 0;
    Statement statement;
    for (;;) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        std::size_t start = at;
        while (at < text.size() && isNameCharacter(text[at])) ++at;
        std::size_t end = at;
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        if (end > start && at < text.size() && text[at] == ':') {
            ++at;  // a label
            continue;
        }
        words.push_back(text.substr(start, end - start));
        if (statement.mnemonic.empty()) {
            statement.mnemonic = upper(words.back());
            statement.operands = std::string(trimmed(text.substr(end)));
        }
        if (words.size() == 2 || end == start) break;
    }
    statement.firstWord = statement.mnemonic;
    if (words.size() == 2) statement.secondWord = upper(words[1]);
    return statement;
}

// The names of an operand text, upper case, in order.
std::vector<std::string> namesIn(std::string_view text) {
    std::vector<std::string> names;
    std::size_t at = 0;
    while (at < text.size()) {
        char c = text[at];
        if (c == '\'') {
            at += 2;  // a character constant: the character after the quote
            continue;
        }
        if (!isNameCharacter(c)) {
            ++at;
            continue;
        }
        std::size_t start = at;
        while (at < text.size() && isNameCharacter(text[at])) ++at;
        if (std::isdigit(static_cast<unsigned char>(text[start])) == 0) names.push_back(upper(text.substr(start, at - start)));
    }
    return names;
}

// FFH, 0ABH's slip: hex digits and an H, with no digit in front.
bool looksLikeHexNumber(const std::string& name) {
    return name.size() >= 2 && name.back() == 'H' &&
           std::all_of(name.begin(), name.end() - 1, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

std::string undefinedSymbols(const Statement& statement, const std::set<std::string>& undefined) {
    std::string text = output::errorMeaning('U');
    std::string hint;
    std::set<std::string> named;
    for (const std::string& name : namesIn(statement.operands.empty() ? statement.mnemonic : statement.operands)) {
        if (undefined.count(name) == 0 || !named.insert(name).second) continue;
        text += (named.size() == 1 ? " " : ", ") + name;
        if (hint.empty() && looksLikeHexNumber(name)) hint = " (a hex number starts with a digit: 0" + name + ")";
    }
    // A line of data whose first word is undefined: a misspelt mnemonic.
    if (statement.operands.empty() || named.empty()) {
        if (undefined.count(statement.mnemonic) != 0 && named.insert(statement.mnemonic).second) {
            text += " " + statement.mnemonic;
        }
    }
    return text + hint;
}

// The register pairs each instruction takes, as this dialect writes them,
// and how the Intel-style single letters read.
struct PairRule {
    const char* mnemonic;
    std::array<const char*, 4> pairs;
};

constexpr std::array<PairRule, 8> PairRules = {{
    {"LXI", {"BC", "DE", "HL", "SP"}},
    {"DAD", {"BC", "DE", "HL", "SP"}},
    {"INX", {"BC", "DE", "HL", "SP"}},
    {"DCX", {"BC", "DE", "HL", "SP"}},
    {"PUSH", {"BC", "DE", "HL", "AF"}},
    {"POP", {"BC", "DE", "HL", "AF"}},
    {"LDAX", {"BC", "DE", nullptr, nullptr}},
    {"STAX", {"BC", "DE", nullptr, nullptr}},
}};

struct IntelPair {
    const char* written;
    // cppcheck-suppress unusedStructMember -- read through find_if's result
    const char* pair;
};

constexpr std::array<IntelPair, 4> IntelPairs = {{{"B", "BC"}, {"D", "DE"}, {"H", "HL"}, {"PSW", "AF"}}};

const PairRule* pairRuleOf(const std::string& mnemonic) {
    const auto* rule = std::find_if(PairRules.begin(), PairRules.end(),
                                    [&mnemonic](const PairRule& r) { return mnemonic == r.mnemonic; });
    return rule != PairRules.end() ? rule : nullptr;
}

// The pair an Intel-style operand names, or null.
const char* intelPairOf(const Statement& statement) {
    std::string operand = upper(trimmed(std::string_view(statement.operands).substr(0, statement.operands.find(','))));
    const auto* intel = std::find_if(IntelPairs.begin(), IntelPairs.end(),
                                     [&operand](const IntelPair& p) { return operand == p.written; });
    return intel != IntelPairs.end() ? intel->pair : nullptr;
}

std::string wrongPair(const Statement& statement) {
    const PairRule* rule = pairRuleOf(statement.mnemonic);
    if (rule == nullptr) return output::errorMeaning('D');
    std::string written = std::string(trimmed(std::string_view(statement.operands).substr(0, statement.operands.find(','))));
    std::vector<std::string_view> pairs;  // those the instruction takes
    std::copy_if(rule->pairs.begin(), rule->pairs.end(), std::back_inserter(pairs), [](const char* p) { return p != nullptr; });
    const char* pair = intelPairOf(statement);
    if (pair != nullptr && std::find(pairs.begin(), pairs.end(), std::string_view(pair)) != pairs.end()) {
        return statement.mnemonic + " " + written + ": the register pair is written " + pair;
    }
    std::string takes;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        takes += i == 0 ? "" : i + 1 == pairs.size() ? " or " : ", ";
        takes += pairs[i];
    }
    return statement.mnemonic + " " + written + ": " + statement.mnemonic + " takes " + takes;
}

// Words that start an Intel-style statement, or follow its colonless label.
constexpr std::array<const char*, 8> IntelDirectives = {"ORG", "EQU", "SET", "DB", "DW", "DS", "END", "TITLE"};

bool isIntelDirective(const std::string& word) {
    return std::find(IntelDirectives.begin(), IntelDirectives.end(), word) != IntelDirectives.end();
}

}  // namespace

std::string explanation(char letter, std::string_view statement, const std::set<std::string>& undefined) {
    Statement cutStatement = cut(statement);
    switch (letter) {
        case 'U': return undefinedSymbols(cutStatement, undefined);
        case 'D': return wrongPair(cutStatement);
        default: break;
    }
    const char* meaning = output::errorMeaning(letter);
    return meaning != nullptr ? meaning : "unknown error";
}

std::string intelStyleNote(const std::vector<std::string_view>& statements, std::size_t& first) {
    // Several lines, so that one label named ORG does not make a source Intel-style.
    constexpr std::size_t Several = 2;
    constexpr std::size_t Named = 4;  // words the note names, in the order they come
    std::vector<std::string> seen;
    std::size_t lines = 0;
    for (std::size_t i = 0; i < statements.size(); ++i) {
        Statement statement = cut(statements[i]);
        std::string word;
        if (isIntelDirective(statement.firstWord)) word = statement.firstWord;
        if (isIntelDirective(statement.secondWord)) word = statement.secondWord;
        if (pairRuleOf(statement.mnemonic) != nullptr && intelPairOf(statement) != nullptr) {
            word = statement.mnemonic + " " + std::string(trimmed(std::string_view(statement.operands).substr(0, statement.operands.find(','))));
        }
        if (word.empty()) continue;
        if (lines++ == 0) first = i;
        if (std::find(seen.begin(), seen.end(), word) == seen.end()) seen.push_back(word);
    }
    if (lines < Several) return {};
    std::string words;
    for (std::size_t i = 0; i < seen.size() && i < Named; ++i) words += (i == 0 ? "" : ", ") + seen[i];
    if (seen.size() > Named) words += ", ...";
    return "this source looks written for an Intel-style assembler (" + words +
           "); as85conv rewrites such a source into this dialect";
}

}  // namespace as85lst
