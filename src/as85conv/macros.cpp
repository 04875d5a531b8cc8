// Lines of the source, and the text work of macro definitions and calls.
#include "as85conv/macros.h"

#include <cctype>

#include "as85conv/intel_syntax.h"

namespace as85conv {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool isNameStart(char c, Dialect dialect) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '?' || c == '@' || c == '_' ||
           (dialect == Dialect::M80 && c == '.');
}

bool isNameChar(char c, Dialect dialect) {
    return isNameStart(c, dialect) || std::isdigit(static_cast<unsigned char>(c)) != 0 || (dialect != Dialect::Intel && c == '$') ||
           (dialect == Dialect::M80 && c == '.');
}

bool isQuote(char c, Dialect dialect) { return c == '\'' || (c == '"' && dialect == Dialect::M80); }

std::size_t skipBlanks(std::string_view line, std::size_t at) {
    while (at < line.size() && isBlank(line[at])) ++at;
    return at;
}

std::size_t nameEnd(std::string_view line, std::size_t at, Dialect dialect) {
    while (at < line.size() && isNameChar(line[at], dialect)) ++at;
    return at;
}

}  // namespace

std::vector<SourceLine> readLines(std::string_view source) {
    std::size_t stop = source.find('\x1A');
    if (stop != std::string_view::npos) source = source.substr(0, stop);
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
            line.ending = ended ? "\n" : "";
        } else {
            bool cr = !text.empty() && text.back() == '\r';
            if (cr) text.remove_suffix(1);
            line.ending = std::string(cr ? "\r" : "") + (ended ? "\n" : "");
        }
        line.text = std::string(text);
        line.line = lines.size() + 1;
        lines.push_back(std::move(line));
        start = at + 1;
    }
    return lines;
}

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

std::string_view operandText(std::string_view line, std::size_t from, Dialect dialect) {
    std::size_t end = from;
    char quote = 0;
    int angle = 0;
    for (; end < line.size(); ++end) {
        char c = line[end];
        if (quote != 0) {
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
    std::size_t begin = skipBlanks(line, from);
    while (end > begin && (isBlank(line[end - 1]) || line[end - 1] == '\r')) --end;
    return begin < end ? line.substr(begin, end - begin) : std::string_view();
}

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
            if (!valueOf) throw Refusal("a % argument has no place here");
            std::size_t begin = ++at;
            while (at < text.size() && text[at] != ',') ++at;
            argument = std::to_string(valueOf(text.substr(begin, at - begin)));
        } else {
            char quote = 0;
            std::size_t begin = at;
            for (; at < text.size(); ++at) {
                char c = text[at];
                if (quote != 0) {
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
        if (text[at] != ',') throw Refusal("unexpected '" + std::string(1, text[at]) + "' after an argument");
        ++at;
    }
    return arguments;
}

std::string substitute(std::string_view line, const std::map<std::string, std::string>& arguments, Dialect dialect) {
    std::string result;
    char quote = 0;
    std::size_t at = 0;
    // In a string only a name that a '&' touches is a parameter.
    auto parameterAt = [&](std::size_t begin, std::size_t end) -> const std::string* {
        auto found = arguments.find(upper(line.substr(begin, end - begin)));
        if (found == arguments.end()) return nullptr;
        if (quote != 0 && !(begin > 0 && line[begin - 1] == '&') && !(end < line.size() && line[end] == '&')) return nullptr;
        return &found->second;
    };
    while (at < line.size()) {
        char c = line[at];
        if (quote == 0 && c == ';') {
            result.append(line.substr(at));
            break;
        }
        if (isQuote(c, dialect) && (quote == 0 || quote == c)) {
            quote = quote == 0 ? c : '\0';
            result += c;
            ++at;
            continue;
        }
        if (c == '&') {
            // Kept unless it joins a parameter to its neighbour.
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

}  // namespace as85conv
