// Writing: a statement's rewritten spans put into its line, the note of
// renamed names on the first line, and the converted text with the source
// line of each of its lines.
#include <algorithm>
#include <string>
#include <vector>

#include "as85conv/converter.h"

namespace as85conv::detail {

std::pair<std::size_t, std::size_t> Edit::operandSpan(std::size_t index) const {
    return {tokens[statement.operands[index].first].begin, tokens[statement.operands[index].second - 1].end};
}

std::unique_ptr<Node> Edit::operand(std::size_t index) const {
    auto [first, last] = statement.operands[index];
    return parseExpression(tokens, first, last);
}

void Edit::wantOperands(std::size_t count) const {
    if (statement.operands.size() != count) {
        throw Refusal(statement.opName + " takes " + std::to_string(count) + " operand" + (count == 1 ? "" : "s"));
    }
    for (auto [first, last] : statement.operands)
        if (first == last) throw Refusal("an empty operand");
}

void Edit::replaceOperand(std::size_t index, std::string with) {
    auto [begin, end] = operandSpan(index);
    replacements.push_back({begin, end, std::move(with)});
}

void Edit::replace(const Token& token, std::string with) { replacements.push_back({token.begin, token.end, std::move(with)}); }

// A label takes a colon here; before = the name alone.
void Converter::writeLabel(Edit& edit, bool asLabel) const {
    const Statement& s = edit.statement;
    if (s.label == nullptr) return;
    std::string name = nameFor(s.label->text);
    if (asLabel && s.labelColons == 0) name += ":";
    edit.replacements.push_back({s.label->begin, s.label->end, name});
    if (s.labelColons > 0) edit.replacements.push_back({edit.tokens[1].begin, s.colonEnd, asLabel ? ":" : ""});
}

// The spans replaced from the right, so that the earlier ones keep their places.
std::string Converter::applied(std::string text, std::vector<Replacement> replacements) {
    std::sort(replacements.begin(), replacements.end(), [](const Replacement& a, const Replacement& b) { return a.begin > b.begin; });
    for (const Replacement& r : replacements) text.replace(r.begin, r.end - r.begin, r.text);
    return text;
}

// The mapping goes on the first line, as a comment, so that every line
// keeps its number.
void Converter::noteRenames() {
    std::string note = "renamed for as85:";
    bool any = false;
    for (const auto& [from, to] : renamed_) {
        if (localNames_.count(from) != 0) continue;
        note.append(" ").append(from).append(" -> ").append(to).append(",");
        any = true;
    }
    if (!any) return;
    note.pop_back();
    std::string& first = output_[0].text;
    first += first.empty() ? "; " + note : "\t; " + note;
    if (first.size() > MaxLineLength) refused_.push_back({1, "the list of renamed names does not fit in the first line"});
}

namespace {

// The column a position shows at, with tabs every eight columns.
std::size_t columnAt(std::string_view text, std::size_t end) {
    std::size_t column = 0;
    for (std::size_t i = 0; i < end; ++i) column = text[i] == '\t' ? (column / 8 + 1) * 8 : column + 1;
    return column;
}

}  // namespace

// A comment aligned with blanks stays in its column when the statement
// before it grows or shrinks: blanks before it are taken away or added, one
// always left. Tabs keep it in place by themselves within a tab stop.
std::string Converter::keepCommentColumn(std::string_view line, std::size_t commentStart, std::string out) {
    if (commentStart >= line.size()) return out;
    std::size_t at = out.size() - (line.size() - commentStart);
    std::size_t blanks = 0;
    while (blanks < at && out[at - blanks - 1] == ' ') ++blanks;
    if (blanks == 0 || (blanks < at && out[at - blanks - 1] == '\t')) return out;
    std::size_t wanted = columnAt(line, commentStart);
    std::size_t now = columnAt(out, at);
    if (now > wanted) {
        std::size_t take = std::min(now - wanted, blanks - 1);
        out.erase(at - take, take);
    } else if (now < wanted) {
        out.insert(at, wanted - now, ' ');
    }
    return out;
}

Conversion Converter::conversion() {
    if (refused_.empty() && !renamed_.empty() && !output_.empty()) noteRenames();
    Conversion result;
    result.refused = std::move(refused_);
    result.notes = std::move(notes_);
    if (!result.refused.empty()) return result;
    for (const Output& line : output_) {
        result.text += line.text;
        result.text += line.ending;
        result.lines.push_back(line.line);
    }
    return result;
}

}  // namespace as85conv::detail
