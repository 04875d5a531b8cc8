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
    return parseExpression(tokens, first, last, dialect);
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
    if (s.labelColons == 0 && edit.tokens.size() > 1) {
        replaceWord(edit, *s.label, edit.tokens[1].begin, std::move(name));
        return;
    }
    edit.replacements.push_back({s.label->begin, s.label->end, name});
    if (s.labelColons > 0) edit.replacements.push_back({edit.tokens[1].begin, s.colonEnd, asLabel ? ":" : ""});
}

std::string originComment(const SourceLine& line) {
    if (line.origin.empty()) return "";
    return "\t; line " + std::to_string(line.line) + ", " + line.origin;
}

namespace {

// The column a position shows at, with tabs every eight columns.
std::size_t columnAt(std::string_view text, std::size_t end) {
    std::size_t column = 0;
    for (std::size_t i = 0; i < end; ++i) column = text[i] == '\t' ? (column / 8 + 1) * 8 : column + 1;
    return column;
}

// Any character but a blank or a tab closes an .ASCII text; these are the
// ones a reader takes for a delimiter, in the order they are tried.
constexpr std::string_view Delimiters = "/\"|!#%&*+-:=?@^~'";

// The least room a data line is given, whatever its line holds besides.
constexpr std::size_t LeastRoom = 16;

}  // namespace

// A data statement's parts, each on lines of its own kind: a text of two
// characters or more as .ASCII, the items between texts as .BYTE (.WORD);
// a part longer than a line has room for goes on over lines of the same
// kind. The first line keeps the label and the comment; the lines after it
// stand where the statement's operation stood.
void Converter::writeData(Edit& edit, const char* itemDirective, const std::vector<DataPart>& parts) const {
    const std::vector<Token>& t = edit.tokens;
    const Statement& s = edit.statement;
    const std::string& line = current_.text;
    const Token& op = t[s.op];
    std::size_t operandsBegin = t[s.operands[0].first].begin;
    std::size_t operandsEnd = t.back().end;
    std::size_t column = columnAt(line, op.begin);
    bool tabs = column % 8 == 0 && line.find('\t') < op.begin;
    std::string indent = tabs ? std::string(column / 8, '\t') : std::string(column, ' ');
    std::string separator = line.substr(op.end, operandsBegin - op.end);
    std::size_t suffix = originComment(current_).size();
    // The first line's label may grow by its colon and the operation by a few letters.
    std::size_t used = operandsBegin + 8 + (line.size() - operandsEnd) + suffix;
    std::size_t firstRoom = std::max(LeastRoom, MaxLineLength > used ? MaxLineLength - used : 0);
    std::size_t room = std::max(LeastRoom, MaxLineLength - (indent.size() + 6 + separator.size() + suffix));

    struct DataLine {
        std::string directive;
        std::string operands;
    };
    std::vector<DataLine> lines;
    auto roomOf = [&](std::size_t index) { return index == 0 ? firstRoom : room; };
    auto item = [&](const std::string& text) {
        bool fits = !lines.empty() && lines.back().directive == itemDirective &&
                    lines.back().operands.size() + 1 + text.size() <= roomOf(lines.size() - 1);
        if (fits) {
            lines.back().operands.append(",").append(text);
        } else {
            lines.push_back({itemDirective, text});
        }
    };
    for (const DataPart& part : parts) {
        if (!part.text) {
            item(part.content);
            continue;
        }
        std::size_t free = Delimiters.find_first_not_of(part.content);
        if (part.content.size() < 2 || free == std::string_view::npos) {
            // A character constant holds any character; an apostrophe is written three times.
            for (char c : part.content) item(c == '\'' ? "'''" : std::string("'") + c + "'");
            continue;
        }
        char d = Delimiters[free];
        for (std::size_t at = 0; at < part.content.size();) {
            std::size_t take = std::min(part.content.size() - at, roomOf(lines.size()) - 2);
            lines.push_back({".ASCII", d + part.content.substr(at, take) + d});
            at += take;
        }
    }
    replaceWord(edit, op, operandsBegin, lines[0].directive);
    edit.replacements.push_back({operandsBegin, operandsEnd, lines[0].operands});
    bool blanks = separator.find('\t') == std::string::npos;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // Blanks before the operands keep them in the first line's column.
        std::size_t columns = operandsBegin - op.begin;
        const std::string& opWord = lines[i].directive;
        std::string next = indent;
        next.append(opWord);
        next.append(blanks ? std::string(columns > opWord.size() + 1 ? columns - opWord.size() : 1, ' ') : separator);
        next.append(lines[i].operands);
        edit.following.push_back(std::move(next));
    }
}

// A word put in place of another, with the blanks up to `next`, keeps what
// stands at `next` in its column when blanks alone are between them: blanks
// are taken away or added, one always left. Tabs keep the column by
// themselves within a tab stop, and stay as they were.
void Converter::replaceWord(Edit& edit, const Token& word, std::size_t next, std::string with) const {
    std::string_view gap = std::string_view(current_.text).substr(word.end, next - word.end);
    if (gap.empty() || gap.find('\t') != std::string_view::npos) {
        edit.replacements.push_back({word.begin, word.end, std::move(with)});
        return;
    }
    std::size_t columns = next - word.begin;
    with.append(columns > with.size() + 1 ? columns - with.size() : 1, ' ');
    edit.replacements.push_back({word.begin, next, std::move(with)});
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
