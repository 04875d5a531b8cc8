// The converter's passes over an Intel-style source. The first passes learn
// every symbol's value the way the source's own assembler would: labels from
// the location counter and the size of each statement, equates and SET
// variables in source order, forward references from the pass before. The
// last pass writes each line again in as85's dialect, replacing only the
// spans that differ (labels, mnemonics of directives, operands), so blanks,
// tabs and comments stay where they were.
#include "as85conv/convert.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>

#include "as85conv/converter.h"

namespace as85conv {

std::optional<Dialect> dialectNamed(std::string_view name) {
    if (name == "intel") return Dialect::Intel;
    if (name == "cpm") return Dialect::Cpm;
    if (name == "m80") return Dialect::M80;
    if (name == "as") return Dialect::As;
    return std::nullopt;
}

namespace detail {

Converter::Converter(std::string_view source, Dialect dialect) : dialect_(dialect), lines_(readLines(source)) {}

Conversion Converter::run() {
    // Equates may refer forwards, so their values settle over passes;
    // labels are placed by statements whose sizes never depend on them.
    for (int pass = 0; pass < 8; ++pass) {
        std::map<std::string, Symbol> before = symbols_;
        walk(false);
        if (pass > 0 && sameValues(before)) break;
    }
    chooseNames();
    walk(true);
    return conversion();
}

// One pass over the source and the lines its macros make. Every pass
// converts every line; keepText says whether this one keeps the text and the
// refusals.
void Converter::walk(bool keepText) {
    definedThisPass_.clear();
    conditions_.clear();
    address_ = 0;
    ended_ = false;
    notes_.clear();
    macros_.clear();
    collecting_.reset();
    frames_.clear();
    generated_ = 0;
    locals_ = 0;
    if (dialect_ == Dialect::As) {
        // AS knows TRUE and FALSE before the source begins.
        for (auto [name, value] : {std::pair{"TRUE", 1}, std::pair{"FALSE", 0}}) {
            symbols_[name] = Symbol{SymbolKind::Predefined, value, true, true, 0};
            definedThisPass_.insert(name);
        }
    }
    std::size_t index = 0;
    for (;;) {
        SourceLine& line = current_;
        if (!frames_.empty()) {
            Frame& frame = frames_.back();
            if (frame.next == frame.lines.size()) {
                frames_.pop_back();
                continue;
            }
            line = frame.lines[frame.next++];
        } else if (index < lines_.size()) {
            line = lines_[index++];
        } else {
            break;
        }
        lineNumber_ = line.line;
        std::string out = line.text;
        std::vector<std::string> pieces;
        bool beforeEnd = !ended_;
        try {
            // A longer line would be cut by as85 anyway; refusing it first
            // also bounds the work and the depth of what it holds.
            if (beforeEnd && line.text.size() > MaxLineLength) {
                throw Refusal("the line is longer than the " + std::to_string(MaxLineLength) +
                              " characters as85 reads in one line");
            }
            // A statement may become several lines (a data statement's parts).
            std::string converted = convertLine(line.text);
            for (std::size_t start = 0; start <= converted.size();) {
                std::size_t stop = std::min(converted.find('\n', start), converted.size());
                pieces.push_back(converted.substr(start, stop - start) + originComment(line));
                if (beforeEnd && pieces.back().size() > MaxLineLength) {
                    throw Refusal("the converted line is longer than the " + std::to_string(MaxLineLength) +
                                  " characters as85 reads in one line");
                }
                start = stop + 1;
            }
        } catch (const Refusal& refusal) {
            std::string reason = refusal.what();
            if (!line.origin.empty()) reason = std::string("in ").append(line.origin).append(": ").append(reason);
            if (keepText) refused_.push_back({lineNumber_, reason});
            pieces = {out};
        }
        if (keepText) {
            std::transform(pieces.begin(), pieces.end(), std::back_inserter(output_),
                           [&](std::string& piece) { return Output{std::move(piece), line.ending, line.line}; });
        }
    }
    if (keepText && collecting_) {
        refused_.push_back({collecting_->line, collecting_->word + " without its ENDM"});
    }
    if (keepText && !conditions_.empty()) refused_.push_back({conditions_.back().line, "IF without its ENDIF"});
    std::stable_sort(refused_.begin(), refused_.end(), [](const Refused& a, const Refused& b) { return a.line < b.line; });
}

std::string Converter::convertLine(std::string_view line) {
    std::string text(line);
    if (ended_) return text;
    if (collecting_) return collectLine(text);
    bool skipping = !conditions_.empty() && !conditions_.back().taking;
    if (!skipping) {
        if (std::optional<std::string> made = macroLine(text)) return *made;
    }
    if (dialect_ == Dialect::M80) {
        // Its operands are texts in <...>, no tokens of the dialect.
        Heading heading = headingOf(line, dialect_);
        if (isTextCondition(heading.first)) {
            textCondition(heading.first, operandText(line, heading.firstEnd, dialect_), skipping);
            return ";" + text;
        }
    }
    if (dialect_ == Dialect::Intel && !line.empty() && line[0] == '$') {
        // A control line of the Intel assembler: listing options, or an include.
        if (upper(line).rfind("$INC", 0) == 0 && !skipping) throw Refusal(refusalFor("INCLUDE", dialect_));
        return ";" + text;
    }
    // The CP/M assembler also takes a line that starts with '*' for a comment.
    if (dialect_ == Dialect::Cpm && !line.empty() && line[0] == '*') return ";" + text;
    Tokens tokens;
    Statement s;
    try {
        tokens = tokenize(line, dialect_);
        s = parseStatement(tokens.tokens);
    } catch (const Refusal&) {
        if (skipping) return ";" + text;
        throw;
    }
    Directive which = s.opName.empty() ? Directive::None : directiveOf(s.opName, dialect_);
    if (which == Directive::If || which == Directive::IfFalse || which == Directive::ElseIf || which == Directive::Else ||
        which == Directive::Endif) {
        if (!skipping) noteGrouping(tokens.tokens, s);
        conditional(which, tokens.tokens, s);
        if (s.label != nullptr) throw Refusal("a label on a conditional directive");
        return ";" + text;
    }
    if (skipping) return ";" + text;

    noteBackslashes(tokens.tokens);
    noteGrouping(tokens.tokens, s);
    Edit edit{tokens.tokens, s, {}, false, {}, dialect_};
    directive(which, edit);
    if (edit.comment) return ";" + text;
    std::string out = keepCommentColumn(line, tokens.commentStart, applied(std::move(text), std::move(edit.replacements)));
    for (const std::string& next : edit.following) out.append("\n").append(next);
    return out;
}

// MACRO-80 takes a backslash in a string as itself, and so does as85; a
// source written for an assembler that reads \n as an escape meant a
// byte that is not there. The line converts as written, with a note.
void Converter::noteBackslashes(const std::vector<Token>& tokens) {
    if (dialect_ != Dialect::M80) return;
    bool backslash = std::any_of(tokens.begin(), tokens.end(), [](const Token& token) {
        return token.kind == TokenKind::String && token.text.find('\\') != std::string::npos;
    });
    if (!backslash) return;
    addNote("a backslash in a string is a plain character in MACRO-80 and here; an escape such as \\n was not meant");
}

// A note on the line being converted; on a generated line it names the macro.
void Converter::addNote(std::string text) {
    if (!current_.origin.empty()) text = std::string("in ").append(current_.origin).append(": ").append(text);
    notes_.push_back({lineNumber_, std::move(text)});
}

// AS groups its operators otherwise than C in places; a reader who knows
// C may read the source otherwise than it assembles, so the place is noted.
void Converter::noteGrouping(const std::vector<Token>& tokens, const Statement& s) {
    if (dialect_ != Dialect::As) return;
    for (auto [first, last] : s.operands) {
        std::string note;
        try {
            note = readsOtherwiseInC(*parseExpression(tokens, first, last, dialect_));
        } catch (const Refusal&) {
            continue;  // not an expression (a register, a string); or refused where it is converted
        }
        if (note.empty()) continue;
        addNote(std::move(note));
        return;
    }
}

Statement Converter::parseStatement(const std::vector<Token>& tokens) const {
    if (dialect_ == Dialect::As) return parseAsStatement(tokens);
    Statement s;
    std::size_t i = 0;
    auto isName = [&](std::size_t at) { return at < tokens.size() && tokens[at].kind == TokenKind::Name; };
    auto isPunct = [&](std::size_t at, char c) {
        return at < tokens.size() && tokens[at].kind == TokenKind::Punct && tokens[at].text[0] == c;
    };
    // A listing directive's word may also be a name (SPACE EQU $, NAME DW 1):
    // followed by a statement it is one, alone in CP/M's label field it
    // could be either, and anywhere else it is the directive.
    bool listingWord = isName(0) && directiveOf(upper(tokens[0].text), dialect_) == Directive::Listing;
    bool beforeStatement = (isName(1) && isKeyword(upper(tokens[1].text), dialect_)) ||
                           (isPunct(1, '=') && dialect_ == Dialect::M80);
    if (isName(0) && isPunct(1, ':')) {
        s.label = &tokens[0];
        i = 1;
        while (isPunct(i, ':') && s.labelColons < (dialect_ == Dialect::M80 ? 2u : 1u)) {
            s.colonEnd = tokens[i].end;
            ++s.labelColons;
            ++i;
        }
    } else if (listingWord && beforeStatement) {
        s.label = &tokens[0];
        i = 1;
    } else if (listingWord && tokens.size() == 1 && tokens[0].begin == 0 && dialect_ == Dialect::Cpm) {
        throw Refusal("'" + tokens[0].text + "' alone in the label field may be a label or the listing directive: " +
                      "write it with a colon for a label, or indent it for the directive");
    } else if (isName(0) && !isKeyword(upper(tokens[0].text), dialect_)) {
        if (beforeStatement || (tokens.size() == 1 && dialect_ == Dialect::Cpm)) {
            s.label = &tokens[0];
            i = 1;
        } else {
            throw Refusal("'" + tokens[0].text + "' is not an instruction or directive");
        }
    }
    readOperation(tokens, i, s);
    return s;
}

// In AS a name in column 1 is a label, with or without its colon, whatever
// word it is (SPACE, CP, IN, PSW); elsewhere a name with a colon is one.
// A word of the dialect alone in column 1, or before something that is no
// statement, is refused: it may have been meant as the operation.
Statement Converter::parseAsStatement(const std::vector<Token>& tokens) const {
    Statement s;
    std::size_t i = 0;
    auto isName = [&](std::size_t at) { return at < tokens.size() && tokens[at].kind == TokenKind::Name; };
    auto isPunct = [&](std::size_t at, const char* text) {
        return at < tokens.size() && tokens[at].kind == TokenKind::Punct && tokens[at].text == text;
    };
    if (isName(0) && (tokens[0].begin == 0 || isPunct(1, ":"))) {
        s.label = &tokens[0];
        i = 1;
        if (isPunct(1, ":")) {
            s.colonEnd = tokens[1].end;
            s.labelColons = 1;
            i = 2;
        }
        bool statement = isPunct(i, "=") || (isName(i) && isKeyword(upper(tokens[i].text), dialect_));
        if (s.labelColons == 0 && isKeyword(upper(tokens[0].text), dialect_) && !statement) {
            throw Refusal("'" + tokens[0].text + "' in column 1 is a label in AS, yet no statement follows it: " +
                          "indent it for the operation, or write it with a colon for a label");
        }
    }
    readOperation(tokens, i, s);
    return s;
}

// The operation at tokens[i] and the operands after it, split at the commas
// outside parentheses.
void Converter::readOperation(const std::vector<Token>& tokens, std::size_t i, Statement& s) const {
    auto isName = [&](std::size_t at) { return at < tokens.size() && tokens[at].kind == TokenKind::Name; };
    s.op = i;
    if (i == tokens.size()) return;
    bool assignment = tokens[i].kind == TokenKind::Punct && tokens[i].text == "=";
    if (assignment && (dialect_ == Dialect::M80 || dialect_ == Dialect::As)) {
        s.opName = "SET";
    } else if (!isName(i) || !isKeyword(upper(tokens[i].text), dialect_)) {
        throw Refusal("'" + tokens[i].text + "' is not an instruction or directive");
    } else {
        s.opName = upper(tokens[i].text);
    }
    std::size_t first = i + 1;
    int depth = 0;
    for (std::size_t j = first; j < tokens.size(); ++j) {
        if (tokens[j].kind != TokenKind::Punct) continue;
        if (tokens[j].text == "(") ++depth;
        if (tokens[j].text == ")") --depth;
        if (tokens[j].text == "," && depth == 0) {
            s.operands.emplace_back(first, j);
            first = j + 1;
        }
    }
    if (first < tokens.size() || !s.operands.empty()) s.operands.emplace_back(first, tokens.size());
}

void Converter::conditional(Directive directive, const std::vector<Token>& t, const Statement& s) {
    bool skipping = !conditions_.empty() && !conditions_.back().taking;
    if (directive == Directive::If || directive == Directive::IfFalse) {
        if (skipping) {
            conditions_.push_back({false, false, false, false, lineNumber_});
            return;
        }
        try {
            bool truth = condition(t, s);
            if (directive == Directive::IfFalse) truth = !truth;
            conditions_.push_back({true, truth, truth, false, lineNumber_});
        } catch (const Refusal&) {
            // Its ELSE and ENDIF still pair with it.
            conditions_.push_back({true, true, true, false, lineNumber_});
            throw;
        }
        return;
    }
    if (conditions_.empty()) throw Refusal(s.opName + " without IF");
    Condition& c = conditions_.back();
    if (directive == Directive::ElseIf) {
        // AS's ELSEIF: its condition counts only while no branch was taken.
        if (c.seenElse) throw Refusal("ELSEIF after ELSE");
        c.taking = false;
        if (!c.parentTaking || c.value) return;
        try {
            c.value = condition(t, s);
        } catch (const Refusal&) {
            c.value = true;  // the branches after it are not taken
            throw;
        }
        c.taking = c.value;
        return;
    }
    if (directive == Directive::Else) {
        if (c.seenElse) throw Refusal("a second ELSE");
        c.seenElse = true;
        c.taking = c.parentTaking && !c.value;
    } else {
        conditions_.pop_back();
    }
}

// IFB <X> and IFNB <X>: whether X is blank; IFIDN <A>,<B> and IFDIF <A>,<B>:
// whether A and B are the same text. Texts that differ only in case are
// refused: whether they are the same differs between these assemblers.
void Converter::textCondition(const std::string& word, std::string_view operands, bool skipping) {
    if (skipping) {
        conditions_.push_back({false, false, false, false, lineNumber_});
        return;
    }
    bool truth = true;
    try {
        std::vector<std::string> texts = splitArguments(operands, dialect_, nullptr);
        if (word == "IFB" || word == "IFNB") {
            if (texts.size() > 1) throw Refusal(word + " takes one argument");
            bool blank = texts.empty() || texts[0].find_first_not_of(" \t") == std::string::npos;
            truth = (word == "IFB") == blank;
        } else {
            if (texts.size() != 2) throw Refusal(word + " takes two arguments");
            bool same = texts[0] == texts[1];
            if (!same && upper(texts[0]) == upper(texts[1])) {
                throw Refusal(word + " compares '" + texts[0] + "' with '" + texts[1] + "', which differ only in case");
            }
            truth = (word == "IFIDN") == same;
        }
    } catch (const Refusal&) {
        // Its ELSE and ENDIF still pair with it.
        conditions_.push_back({true, true, true, false, lineNumber_});
        throw;
    }
    conditions_.push_back({true, truth, truth, false, lineNumber_});
}

bool Converter::condition(const std::vector<Token>& t, const Statement& s) const {
    if (s.operands.size() != 1 || s.operands[0].first == s.operands[0].second) {
        throw Refusal("IF takes one operand");
    }
    auto node = parseExpression(t, s.operands[0].first, s.operands[0].second, dialect_);
    // AS takes every value but 0 for true.
    if (dialect_ == Dialect::As) return wideHere(*node, address_, "the condition") != 0;
    std::uint16_t value = valueHere(*node, address_, "the condition");
    // Assemblers of this family agree on 0 (false) and on values with
    // bit 0 set (true, as NOT 0 and EQ give 0FFFFH); not on the rest.
    if (value != 0 && (value & 1) == 0) {
        throw Refusal("the condition's value " + hexNumber(value) + " is true for some of these assemblers, false for others");
    }
    return (value & 1) != 0;
}

}  // namespace detail

Conversion convert(std::string_view source, Dialect dialect) {
    return detail::Converter(source, dialect).run();
}

std::size_t sourceLineOf(const Conversion& conversion, std::size_t convertedLine) {
    if (convertedLine == 0 || convertedLine > conversion.lines.size()) return 0;
    return conversion.lines[convertedLine - 1];
}

}  // namespace as85conv
