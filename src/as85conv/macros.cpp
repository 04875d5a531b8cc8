// Lines of the source, and the text work of macro definitions and calls.
#include "as85conv/macros.h"

#include <algorithm>
#include <cctype>

#include "as85conv/converter.h"
#include "as85conv/intel_syntax.h"

namespace as85conv {

namespace {

// Space and tab only; a carriage return is not a blank here, and operandText trims it on its own.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The same first characters a name may take as in the tokenizer's startsName, so a parameter is
// found where the tokenizer would find a name.
bool isNameStart(char c, Dialect dialect) {
    if (dialect == Dialect::As) return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '?' || c == '@' || c == '_' ||
           (dialect == Dialect::M80 && c == '.');
}

// Unlike the tokenizer, '$' stays part of the name in the CP/M and M80 dialects, so a run such as
// A$B is one name when a parameter is looked up or skipped over.
bool isNameChar(char c, Dialect dialect) {
    bool dollar = dialect == Dialect::Cpm || dialect == Dialect::M80;
    return isNameStart(c, dialect) || std::isdigit(static_cast<unsigned char>(c)) != 0 || (dollar && c == '$') ||
           (dialect == Dialect::M80 && c == '.');
}

// An apostrophe opens a string in every dialect, a quotation mark only in M80 and AS, as in
// tokenize.
bool isQuote(char c, Dialect dialect) { return c == '\'' || (c == '"' && (dialect == Dialect::M80 || dialect == Dialect::As)); }

// In AS a backslash inside a string takes the next character with it, a quote too.
bool escapes(char c, char quote, Dialect dialect) { return quote != 0 && c == '\\' && dialect == Dialect::As; }

// Returns the first index at or after `at` that is not a blank, or the line's length.
std::size_t skipBlanks(std::string_view line, std::size_t at) {
    while (at < line.size() && isBlank(line[at])) ++at;
    return at;
}

// Returns the index just past the run of name characters starting at `at`; this is `at` itself
// when no name starts there.
std::size_t nameEnd(std::string_view line, std::size_t at, Dialect dialect) {
    while (at < line.size() && isNameChar(line[at], dialect)) ++at;
    return at;
}

}  // namespace

// Everything from the first 0x1A byte on is dropped before the lines are split. Empty source gives
// no lines, and a final terminator adds no empty line, since the loop stops once start reaches the
// size.
std::vector<SourceLine> readLines(std::string_view source) {
    std::size_t stop = source.find('\x1A');
    if (stop != std::string_view::npos) source = source.substr(0, stop);
    // Lines end at '\n', unless the text has no '\n' but does have a '\r': then "A\rB" splits at
    // the '\r'.
    char end = source.find('\n') == std::string_view::npos && source.find('\r') != std::string_view::npos ? '\r' : '\n';
    std::vector<SourceLine> lines;
    std::size_t start = 0;
    while (start < source.size()) {
        std::size_t at = source.find(end, start);
        bool ended = at != std::string_view::npos;
        if (!ended) at = source.size();
        std::string_view text = source.substr(start, at - start);
        SourceLine line;
        if (end == '\r') {
            // When lines end in '\r', every ended line is given "\n" as its ending.
            line.ending = ended ? "\n" : "";
        } else {
            // A '\r' before the '\n' leaves the text and goes into the ending, so "A\r\nB" gives
            // text "A" with ending "\r\n", then "B" with ending "".
            bool cr = !text.empty() && text.back() == '\r';
            if (cr) text.remove_suffix(1);
            line.ending = std::string(cr ? "\r" : "") + (ended ? "\n" : "");
        }
        line.text = std::string(text);
        // Line numbers count from 1, in the order of the lines.
        line.line = lines.size() + 1;
        lines.push_back(std::move(line));
        start = at + 1;
    }
    return lines;
}

// Reads up to two leading names, in upper case and with their spans. With no name at the start of
// the line, every field keeps its default. For "  loop: MOV A,B", first is "LOOP" from 2,
// firstHasColon is set and firstEnd is 7, just past the colon, and second is "MOV" over 8 to 11.
Heading headingOf(std::string_view line, Dialect dialect) {
    Heading heading;
    std::size_t at = skipBlanks(line, 0);
    if (at == line.size() || !isNameStart(line[at], dialect)) return heading;
    heading.firstBegin = at;
    at = nameEnd(line, at, dialect);
    heading.first = upper(line.substr(heading.firstBegin, at - heading.firstBegin));
    heading.firstEnd = at;
    std::size_t next = skipBlanks(line, at);
    if (next < line.size() && line[next] == ':') {
        heading.firstHasColon = true;
        ++next;
        // M80 also takes a second colon after the label; firstEnd then moves past both.
        if (dialect == Dialect::M80 && next < line.size() && line[next] == ':') ++next;
        heading.firstEnd = next;
        next = skipBlanks(line, next);
    }
    if (next < line.size() && isNameStart(line[next], dialect)) {
        heading.secondBegin = next;
        heading.secondEnd = nameEnd(line, next, dialect);
        heading.second = upper(line.substr(next, heading.secondEnd - next));
    }
    return heading;
}

// Where the comment begins: the first ';' outside strings and <...>, or the line's length.
std::size_t commentStart(std::string_view line, std::size_t from, Dialect dialect) {
    // Tracks the open quote and how deep the <...> brackets go. A ';' inside either is not a
    // comment, and a '>' with no '<' open is an ordinary character.
    std::size_t end = from;
    char quote = 0;
    int angle = 0;
    for (; end < line.size(); ++end) {
        char c = line[end];
        // An AS escape skips the character after the backslash, so \' does not close the string.
        if (escapes(c, quote, dialect)) {
            ++end;
        } else if (quote != 0) {
            if (c == quote) quote = 0;
        } else if (isQuote(c, dialect)) {
            quote = c;
        } else if (c == '<') {
            ++angle;
        } else if (c == '>' && angle > 0) {
            --angle;
        } else if (c == ';' && angle == 0) {
            break;
        }
    }
    // A backslash as the last character moves `end` two past it, one past the line's length; the
    // minimum brings it back.
    return std::min(end, line.size());
}

// The operand field runs from `from` to the comment, with blanks trimmed at both ends and a
// carriage return trimmed at the end; it is an empty view when nothing is left.
std::string_view operandText(std::string_view line, std::size_t from, Dialect dialect) {
    std::size_t end = commentStart(line, from, dialect);
    std::size_t begin = skipBlanks(line, from);
    while (end > begin && (isBlank(line[end - 1]) || line[end - 1] == '\r')) --end;
    return begin < end ? line.substr(begin, end - begin) : std::string_view();
}

// Splits on commas outside quotes and brackets. "<1,2>,%3+4" gives "1,2" and "7". An empty text
// gives no arguments, but "a," gives "a" and "", and ",b" gives "" and "b".
std::vector<std::string> splitArguments(std::string_view text, Dialect dialect,
                                        const std::function<unsigned(std::string_view)>& valueOf) {
    std::vector<std::string> arguments;
    if (text.empty()) return arguments;
    std::size_t at = 0;
    for (;;) {
        at = skipBlanks(text, at);
        std::string argument;
        if (at < text.size() && text[at] == '<') {
            // <...> may nest; the outer brackets go.
            int depth = 0;
            std::size_t begin = at + 1;
            for (; at < text.size(); ++at) {
                if (text[at] == '<') ++depth;
                if (text[at] == '>' && --depth == 0) break;
            }
            if (at == text.size()) throw Refusal("an argument's '<' has no '>'");
            argument = std::string(text.substr(begin, at - begin));
            ++at;
        } else if (at < text.size() && text[at] == '%') {
            // A % argument needs valueOf; expandInto and MACRO headings pass none, so a % is
            // refused in those places.
            if (!valueOf) throw Refusal("a % argument has no place here");
            std::size_t begin = ++at;
            while (at < text.size() && text[at] != ',') ++at;
            // The value always goes into the argument as decimal digits.
            argument = std::to_string(valueOf(text.substr(begin, at - begin)));
        } else {
            char quote = 0;
            std::size_t begin = at;
            for (; at < text.size(); ++at) {
                char c = text[at];
                if (escapes(c, quote, dialect)) {
                    ++at;
                } else if (quote != 0) {
                    if (c == quote) quote = 0;
                } else if (isQuote(c, dialect)) {
                    quote = c;
                } else if (c == ',') {
                    break;
                }
            }
            if (quote != 0) throw Refusal("string without its closing quote");
            std::size_t end = at;
            while (end > begin && isBlank(text[end - 1])) --end;
            argument = std::string(text.substr(begin, end - begin));
        }
        arguments.push_back(std::move(argument));
        at = skipBlanks(text, at);
        if (at == text.size()) break;
        // Something other than a comma after a bracketed or % argument, as in "<a>b", is refused.
        if (text[at] != ',') throw Refusal("unexpected '" + std::string(1, text[at]) + "' after an argument");
        ++at;
    }
    return arguments;
}

// Copies the line, replacing each parameter name with its argument. The comment after a ';'
// outside quotes is copied as it stands. With X bound to "5", "DB 'A&X'" becomes "DB 'A5'", and
// "X&Y" becomes "5Y".
std::string substitute(std::string_view line, const std::map<std::string, std::string>& arguments, Dialect dialect) {
    std::string result;
    char quote = 0;
    std::size_t at = 0;
    // In a string only a name that a '&' touches is a parameter.
    auto parameterAt = [&](std::size_t begin, std::size_t end) -> const std::string* {
        auto found = arguments.find(upper(line.substr(begin, end - begin)));
        if (found == arguments.end()) return nullptr;
        // Inside a string a parameter is replaced only where a '&' stands right before or after
        // it; otherwise the name stays as written.
        if (quote != 0 && !(begin > 0 && line[begin - 1] == '&') && !(end < line.size() && line[end] == '&')) return nullptr;
        return &found->second;
    };
    while (at < line.size()) {
        char c = line[at];
        if (quote == 0 && c == ';') {
            result.append(line.substr(at));
            break;
        }
        // An AS backslash and the character after it are copied together, so an escaped quote does
        // not end the string.
        if (escapes(c, quote, dialect)) {
            result.append(line.substr(at, 2));
            at += 2;
            continue;
        }
        // Only the quote character that opened the string closes it. A doubled quote closes the
        // string and opens it again, so nothing changes.
        if (isQuote(c, dialect) && (quote == 0 || quote == c)) {
            quote = quote == 0 ? c : '\0';
            result += c;
            ++at;
            continue;
        }
        // The '&' branch also runs inside strings; this is what lets 'A&X' lose its '&'.
        if (c == '&' && dialect != Dialect::As) {
            // Kept unless it joins a parameter to its neighbour; in AS it is an operator.
            std::size_t next = at + 1;
            bool beforeParameter = next < line.size() && isNameStart(line[next], dialect) &&
                                   arguments.count(upper(line.substr(next, nameEnd(line, next, dialect) - next))) != 0;
            bool afterParameter = false;
            std::size_t begin = at;
            while (begin > 0 && isNameChar(line[begin - 1], dialect)) --begin;
            if (begin < at && isNameStart(line[begin], dialect)) afterParameter = arguments.count(upper(line.substr(begin, at - begin))) != 0;
            if (!beforeParameter && !afterParameter) result += c;
            ++at;
            continue;
        }
        // The whole run of letters, digits and '$' after a digit is copied unchanged.
        if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
            // A number's letters are no names: 0D7H holds no parameter D7H.
            std::size_t end = at;
            while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) != 0 || line[end] == '$')) ++end;
            result.append(line.substr(at, end - at));
            at = end;
            continue;
        }
        if (isNameStart(c, dialect)) {
            std::size_t end = nameEnd(line, at, dialect);
            const std::string* argument = parameterAt(at, end);
            if (argument != nullptr) {
                result += *argument;
            } else {
                result.append(line.substr(at, end - at));
            }
            at = end;
            continue;
        }
        result += c;
        ++at;
    }
    return result;
}

namespace detail {

// The second word is the operation when it is MACRO, when the first word has a colon, or when the
// first word does not expand but the second does. Otherwise the first word is the operation. "FOO
// MACRO A,B" gives op MACRO and label "FOO" in its written case.
MacroHeading Converter::macroHeading(std::string_view text) const {
    Heading h = headingOf(text, dialect_);
    auto expands = [&](const std::string& word) { return isMacroWord(word) || macros_.count(word) != 0; };
    MacroHeading m;
    if (h.second == "MACRO" || h.firstHasColon || (!expands(h.first) && expands(h.second))) {
        m.op = h.second;
        m.opBegin = h.secondBegin;
        m.opEnd = h.secondEnd;
        // The label keeps the case of the source, because it is cut from the text and not taken
        // from the upper-cased heading.
        if (!h.first.empty()) m.label = std::string(text.substr(h.firstBegin, h.first.size()));
        m.labelEnd = h.firstEnd;
    } else {
        m.op = h.first;
        m.opBegin = h.firstBegin;
        m.opEnd = h.firstEnd;
    }
    return m;
}

// Parses the whole text as one expression and evaluates it at the current address_. A text that is
// no expression throws Refusal out of tokenize or parseExpression.
unsigned Converter::valueOfText(std::string_view text, const char* what) const {
    Tokens tokens = tokenize(text, dialect_);
    auto node = parseExpression(tokens.tokens, 0, tokens.tokens.size(), dialect_);
    return valueHere(*node, address_, what);
}

// A line of a body being read: nested blocks are counted so that the
// right ENDM closes it.
std::string Converter::collectLine(const std::string& text) {
    // Every MACRO, REPT, IRP or IRPC inside the body raises the count of open blocks, so only the
    // ENDM that brings the count to zero ends the block.
    MacroHeading m = macroHeading(text);
    Collecting& c = *collecting_;
    if (m.op == "MACRO" || m.op == "REPT" || m.op == "IRP" || m.op == "IRPC") ++c.depth;
    if (m.op == "ENDM" && --c.depth == 0) {
        // `c` refers into collecting_, so the block is moved out before the reset destroys it.
        Collecting done = std::move(c);
        collecting_.reset();
        if (done.word == "MACRO") {
            macros_[done.name] = {done.parameters, std::move(done.body)};
        } else {
            // Checks every round before any expansion. For example, REPT 1000 over a 50-line body
            // counts 50000 lines against MaxGeneratedLines.
            if (generated_ + done.rounds.size() * done.body.size() > MaxGeneratedLines) {
                throw Refusal("the expansions grow past " + std::to_string(MaxGeneratedLines) + " lines");
            }
            std::vector<SourceLine> lines;
            for (const std::vector<std::string>& round : done.rounds) {
                std::map<std::string, std::string> arguments;
                // REPT rounds are empty, so they bind no parameter, and expandInto copies their
                // body unchanged.
                for (std::size_t i = 0; i < done.parameters.size() && i < round.size(); ++i) arguments[done.parameters[i]] = round[i];
                expandInto(lines, done.body, arguments, done.word + " on line " + std::to_string(done.line));
            }
            pushFrame(std::move(lines));
        }
        // The closing ENDM is not added to the body; like every collected line, it comes back
        // commented out with ';'.
        return ";" + text;
    }
    // Stores current_, the whole SourceLine with its ending and line number, rather than the text
    // passed in.
    c.body.push_back(current_);
    return ";" + text;
}

// `arguments` is taken by value, so the LOCAL names added below hold for this expansion only.
void Converter::expandInto(std::vector<SourceLine>& lines, const std::vector<SourceLine>& body,
                std::map<std::string, std::string> arguments, const std::string& origin) {
    // LOCAL names become names of their own in each expansion.
    for (const SourceLine& line : body) {
        MacroHeading m = macroHeading(line.text);
        if (m.op != "LOCAL") continue;
        auto names = splitArguments(operandText(line.text, m.opEnd, dialect_), dialect_, nullptr);
        // The expansion holds a name every dialect reads; it is written as
        // the LOCAL name with its number, which as85 takes and no source
        // name of these dialects can be.
        for (const std::string& name : names) {
            std::string number = std::to_string(++locals_);
            std::string placeholder = "??" + std::string(number.size() < 4 ? 4 - number.size() : 0, '0') + number;
            arguments[upper(name)] = placeholder;
            // localNames_ maps the placeholder to the written name with its number, for example
            // "tmp.7".
            localNames_[placeholder] = std::string(name).append(".").append(number);
        }
    }
    if (generated_ + body.size() > MaxGeneratedLines) {
        throw Refusal("the expansions grow past " + std::to_string(MaxGeneratedLines) + " lines");
    }
    generated_ += body.size();
    for (const SourceLine& line : body) {
        // A LOCAL line is kept unsubstituted, so its names stay as written. A body with no
        // arguments at all is copied unchanged.
        bool keep = arguments.empty() || macroHeading(line.text).op == "LOCAL";
        std::string text = keep ? line.text : substitute(line.text, arguments, dialect_);
        // A ;; comment belongs to the definition: the expansion goes without
        // it, and without the line when nothing else stands on it.
        std::size_t comment = commentStart(text, 0, dialect_);
        // In the non-AS dialects, "MOV A,B ;; note" becomes "MOV A,B", and a line holding only ";;
        // note" is left out. The line count above was taken before any line was removed.
        if (dialect_ != Dialect::As && text.compare(comment, 2, ";;") == 0) {
            text.erase(comment);
            while (!text.empty() && isBlank(text.back())) text.pop_back();
            if (text.empty()) continue;
        }
        // Each expanded line keeps the body line's ending and line number, and `origin` names the
        // call that made it.
        lines.push_back({std::move(text), line.ending, line.line, origin});
    }
}

// A frame holds its lines, the index of the next line to run (starting at 0), and the size of
// conditions_ on entry, so EXITM can drop the conditions opened inside it.
void Converter::pushFrame(std::vector<SourceLine> lines) {
    if (frames_.size() >= MaxMacroNesting) {
        // A macro that calls itself with no way out: the rest of its
        // expansion would only repeat this refusal, up to the limit on
        // generated lines, so the whole expansion ends here and the walk goes
        // on after the outermost call.
        conditions_.resize(frames_.front().conditions);
        // The conditions are first cut back to what the outermost frame saw; only then are the
        // frames dropped.
        frames_.clear();
        throw Refusal("macro calls nest deeper than " + std::to_string(MaxMacroNesting));
    }
    frames_.push_back({std::move(lines), 0, conditions_.size()});
}

// A line whose operation is a macro word or a macro's name: the line
// becomes a comment (a label before it stays), and what it makes follows.
std::optional<std::string> Converter::macroLine(const std::string& text) {
    // Returns nullopt for a line whose operation is neither a macro word nor a defined macro's
    // name; any other line comes back as the text to write in its place.
    MacroHeading m = macroHeading(text);
    bool call = macros_.count(m.op) != 0;
    if (!call && !isMacroWord(m.op)) return std::nullopt;
    std::string operands(operandText(text, m.opEnd, dialect_));
    auto valueOf = [&](std::string_view expression) { return valueOfText(expression, "a % argument"); };
    std::string comment = ";" + text;
    if (!m.label.empty() && m.op != "MACRO") {
        Token label;
        label.kind = TokenKind::Name;
        label.text = m.label;
        // A label before a macro line is defined at the current address_ and stays on the line in
        // front of the commented-out rest. Before MACRO, the label is the macro's name instead.
        define(label, SymbolKind::Label, address_, false);
        comment = nameFor(m.label) + ":" + text.substr(m.labelEnd, m.opBegin - m.labelEnd) + ";" + text.substr(m.opBegin);
    }
    std::string here = " on line " + std::to_string(lineNumber_);
    if (call) {
        const Macro& macro = macros_.at(m.op);
        std::vector<std::string> arguments = splitArguments(operands, dialect_, valueOf);
        // Too many arguments are refused; missing ones are bound to "", so a call giving "1" to
        // parameters A,B sets A to "1" and B to "".
        if (arguments.size() > macro.parameters.size()) {
            std::size_t n = macro.parameters.size();
            throw Refusal(m.op + " has " + std::to_string(n) + (n == 1 ? " parameter" : " parameters") +
                          "; the call gives " + std::to_string(arguments.size()) + " arguments");
        }
        std::map<std::string, std::string> named;
        for (std::size_t i = 0; i < macro.parameters.size(); ++i) {
            named[macro.parameters[i]] = i < arguments.size() ? arguments[i] : "";
        }
        std::vector<SourceLine> lines;
        expandInto(lines, macro.body, named, m.op + here);
        pushFrame(std::move(lines));
        return comment;
    }
    Collecting c;
    c.word = m.op;
    c.line = lineNumber_;
    if (m.op == "MACRO") {
        if (m.label.empty()) throw Refusal("MACRO needs a name");
        c.name = upper(m.label);
        for (const std::string& parameter : splitArguments(operands, dialect_, nullptr)) c.parameters.push_back(upper(parameter));
    } else if (m.op == "REPT") {
        // REPT gets one empty round per count. A count of 0 collects the body and expands nothing.
        unsigned count = valueOfText(operands, "REPT");
        c.rounds.assign(count, {});
    } else if (m.op == "IRP" || m.op == "IRPC") {
        std::vector<std::string> parts = splitArguments(operands, dialect_, valueOf);
        if (parts.size() < 2 || parts[0].empty()) throw Refusal(m.op + " takes a parameter and a list");
        c.parameters.push_back(upper(parts[0]));
        if (m.op == "IRP") {
            // The first split has already removed the brackets, so IRP X,<1,2,3> and IRP X,1,2,3
            // both rebuild the list "1,2,3" before it is split into one round per item.
            std::string list = parts[1];
            for (std::size_t i = 2; i < parts.size(); ++i) list += "," + parts[i];
            for (std::string& item : splitArguments(list, dialect_, valueOf)) c.rounds.push_back({std::move(item)});
        } else {
            // IRPC makes one round per character of the second part; any parts after it are not
            // used.
            for (char ch : parts[1]) c.rounds.push_back({std::string(1, ch)});
        }
    } else if (m.op == "ENDM") {
        throw Refusal("ENDM without MACRO, REPT, IRP or IRPC");
    } else if (m.op == "EXITM") {
        if (frames_.empty()) throw Refusal("EXITM outside a macro");
        Frame& frame = frames_.back();
        // Moving `next` to the end of the frame leaves no further lines of this expansion to run.
        frame.next = frame.lines.size();
        conditions_.resize(frame.conditions);
        return comment;
    } else {
        // Any other word reaching this point is accepted only on a line with an origin, which
        // expandInto gives every expanded line.
        if (current_.origin.empty()) throw Refusal("LOCAL outside a macro");
        return comment;
    }
    // From here collecting_ holds the open block, which collectLine fills until its ENDM.
    collecting_ = std::move(c);
    return comment;
}

}  // namespace detail

}  // namespace as85conv
