/*
 * Turns one editor buffer into an Analysis: its tokens, its diagnostics placed on the editor's
 * lines (from 0), and the assembler's symbol values keyed by nameKey. A buffer in this assembler's
 * dialect is assembled directly. Any other dialect is first converted, and the converter's
 * refusals and notes are reported before the converted text is assembled. assembleText runs the
 * assembler and reads its listing back. analyze maps the assembler's and converter's line numbers
 * (from 1) onto editor lines. The query functions only read a finished Analysis, and tokenAt's
 * binary search needs the tokens ordered by line.
 */
#include "as85lsp/analysis.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <exception>

#include "as85conv/convert.h"
#include "as85lst/diagnostics.h"
#include "as85lst/listing_reader.h"
#include "sim/descriptions.h"
#include "playground/assembly.h"

namespace as85lsp {

namespace {

// The assembler's messages, each on the line of the source (or of the
// converted text) it belongs to, from 1.
struct Assembled {
    std::vector<as85lst::LineDiagnostic> found;
    std::map<std::string, NameValue> names;
    std::string failure;  // the run or the listing failed; what the console said
};

// An empty listing counts as failure, reported with the console text or a fixed note when the
// console is silent. Any std::exception thrown while the listing is read, its lines are mapped or
// its symbols are copied also lands in failure. In that case found and names keep only what was
// gathered before the throw.
Assembled assembleText(std::string_view text, const std::string& fileName) {
    Assembled result;
    playground::Assembly run = playground::assembleListing(text, fileName);
    if (run.listing.empty()) {
        result.failure = run.console.empty() ? "the assembler wrote no listing" : run.console;
        return result;
    }
    try {
        as85lst::Listing listing = as85lst::readListing(run.listing, fileName);
        result.found = as85lst::lineDiagnostics(listing, fileName, text);
        for (const as85lst::Symbol& symbol : listing.symbols) {
            // Symbols whose names share a nameKey share one entry, and the later one in the
            // listing overwrites the earlier.
            result.names[nameKey(symbol.name)] = NameValue{symbol.value, symbol.kind, symbol.assigned};
        }
    } catch (const std::exception& refused) {
        result.failure = refused.what();
    }
    return result;
}

// begin and end keep their defaults, so the diagnostic covers the whole line unless the caller
// narrows it.
Diagnostic onLine(std::size_t line, Severity severity, std::string code, std::string message) {
    Diagnostic d;
    d.line = line;
    d.severity = severity;
    d.code = std::move(code);
    d.message = std::move(message);
    return d;
}

Diagnostic fromLine(const as85lst::LineDiagnostic& found, std::size_t line) {
    // A message without a letter is the assembler's note: it is shown as Information with no code.
    // A lettered message is an Error with the letter as its code.
    if (found.letter == '\0') return onLine(line, Severity::Information, "", found.message);
    return onLine(line, Severity::Error, std::string(1, found.letter), found.message);
}

// The assembler takes RIM and SIM whatever the processor: a program meant
// for the 8080 hears of them here.
void warnOf8085Only(Analysis& analysis) {
    for (const Token& token : analysis.tokens) {
        if (token.kind != TokenKind::Mnemonic) continue;
        // An empty result means the 8080 has the mnemonic; otherwise the returned text is the
        // warning's message, placed on the token's own columns.
        std::string missing = sim::missingOn8080(token.text);
        if (missing.empty()) continue;
        Diagnostic d = onLine(token.line, Severity::Warning, "", std::move(missing));
        d.begin = token.begin;
        d.end = token.end;
        analysis.diagnostics.push_back(std::move(d));
    }
}

// Binary uses 8 digits up to 0xFF and 16 above. For 10 this gives "hex 000AH, decimal 10, binary
// 00001010#". Above 0xFFFF, hex and binary show only the low 16 bits.
std::string numberHover(unsigned value) {
    std::string binary = value > 0xFF ? std::bitset<16>(value).to_string() : std::bitset<8>(value).to_string();
    return "hex " + hexWord(value) + ", decimal " + std::to_string(value) + ", binary " + binary + "#";
}

// Returns empty only when the name is neither in the symbol table nor defined by any token. A name
// that is only defined in the tokens still gets its defining line. lines must cover every token's
// line.
std::string nameHover(const Analysis& analysis, const std::vector<std::string_view>& lines, const std::string& key) {
    std::string text = "**" + key + "**";
    auto found = analysis.names.find(key);
    if (found != analysis.names.end()) {
        const NameValue& name = found->second;
        if (name.value) {
            text += " = " + hexWord(*name.value) + " (" + std::to_string(*name.value) + ")";
            // Kind ' ' (absolute) adds nothing.
            text += name.kind == '"' ? ", relocatable" : name.kind == 'E' ? ", external" : "";
            text += name.assigned ? ", assigned" : ", label";
        } else {
            text += ": never defined";
        }
    }
    std::vector<const Token*> definitions = definitionsOf(analysis, key);
    if (!definitions.empty()) {
        const Token& first = *definitions.front();
        text += "\n\nDefined on line " + std::to_string(first.line + 1) + ":\n```\n" +
                std::string(lines[first.line]) + "\n```\n";
    } else if (found == analysis.names.end()) {
        return {};
    }
    return text;
}

}  // namespace

std::string hexWord(unsigned value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text = "0000H";
    // Fills the four digits from right to left, one nibble per step. For 0x1A3: 3, A, 1, 0, giving
    // "01A3H". Digits above the fourth nibble are dropped.
    for (int i = 3; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = Digits[value & 0xF];
    return text;
}

std::optional<Dialect> dialectNamed(std::string_view name) {
    const std::string key = nameKey(name);
    // as85 and auto map to the empty Dialect: this assembler's own, with no conversion.
    if (key == "AS85" || key == "AUTO") return Dialect{};
    // Settings are case-blind, as the editors' own are; the converter's
    // names are lower case.
    std::string lower = key;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::optional<as85conv::Dialect> converted = as85conv::dialectNamed(lower);
    if (!converted) return std::nullopt;
    return Dialect{converted};
}

Dialect dialectOfLanguage(std::string_view languageId, Dialect setting) {
    if (languageId == "as85-as") return Dialect{as85conv::Dialect::As};
    if (languageId == "as85-intel") {
        // The setting is kept only when it names a converter dialect other than As. The default
        // as85 setting, or as, falls back to Intel.
        const bool intelFamily = setting.converted && *setting.converted != as85conv::Dialect::As;
        return intelFamily ? setting : Dialect{as85conv::Dialect::Intel};
    }
    return setting;
}

Analysis analyze(std::string_view text, Dialect dialect, std::string_view fileName, sim::Model model) {
    Analysis analysis;
    analysis.tokens = tokenize(text);
    // The assembler takes RIM and SIM whatever the model, so for the 8080 the warnings come from
    // the tokens, before and apart from assembly.
    if (model == sim::Model::I8080) warnOf8085Only(analysis);
    // Used only in messages; PROG.ASM when the client gave no name.
    const std::string name(fileName.empty() ? std::string_view("PROG.ASM") : fileName);
    // The assembler's and the converter's lines, from 1, on the editor's
    // lines. The converter reads a text without line feeds at its carriage
    // returns, which are the editor's lines too.
    const std::vector<std::size_t> lineFeedLines = editorLineOfLineFeedLines(text);
    const bool convertedAtCr = text.find('\n') == std::string_view::npos;
    // Line n (from 1) reads entry n-1. Out-of-range numbers clamp, so 0 goes to the first entry
    // and a number past the end goes to the last.
    auto onEditorLine = [&lineFeedLines](std::size_t line) {
        return lineFeedLines[std::clamp<std::size_t>(line, 1, lineFeedLines.size()) - 1];
    };
    auto convertedOnEditorLine = [&](std::size_t line) {
        // In text without line feeds the converter counts lines at carriage returns, which are the
        // editor's lines themselves. Line n becomes n-1, and 0 stays 0.
        return convertedAtCr ? std::max<std::size_t>(line, 1) - 1 : onEditorLine(line);
    };
    if (!dialect.converted) {
        Assembled assembled = assembleText(text, name);
        for (const as85lst::LineDiagnostic& found : assembled.found) {
            analysis.diagnostics.push_back(fromLine(found, onEditorLine(found.editorLine)));
            // Any message without a letter marks the buffer Intel-style, which later lets
            // codeActions offer a conversion.
            analysis.intelStyle = analysis.intelStyle || found.letter == '\0';
        }
        // A failed run or listing goes on the first line as a whole-line error, after whatever
        // messages were gathered.
        if (!assembled.failure.empty()) analysis.diagnostics.push_back(onLine(0, Severity::Error, "", assembled.failure));
        analysis.names = std::move(assembled.names);
        return analysis;
    }

    as85conv::Conversion conversion = as85conv::convert(text, *dialect.converted);
    for (const as85conv::Refused& refused : conversion.refused) {
        analysis.diagnostics.push_back(onLine(convertedOnEditorLine(refused.line), Severity::Error, "", "cannot convert: " + refused.reason));
    }
    for (const as85conv::Refused& note : conversion.notes) {
        analysis.diagnostics.push_back(onLine(convertedOnEditorLine(note.line), Severity::Warning, "", note.reason));
    }
    // Once any line is refused, nothing is assembled: names stay empty and only the conversion's
    // diagnostics are returned.
    if (!conversion.refused.empty()) return analysis;
    Assembled assembled = assembleText(conversion.text, name);
    for (const as85lst::LineDiagnostic& found : assembled.found) {
        // A line of the converted text stands for the user's line it came from.
        const std::size_t line = as85conv::sourceLineOf(conversion, found.editorLine);
        // Notes from assembling converted text are dropped, so intelStyle stays false on this
        // path.
        if (found.letter != '\0') analysis.diagnostics.push_back(fromLine(found, line == 0 ? 0 : convertedOnEditorLine(line)));
    }
    if (!assembled.failure.empty()) analysis.diagnostics.push_back(onLine(0, Severity::Error, "", assembled.failure));
    analysis.names = std::move(assembled.names);
    return analysis;
}

std::optional<std::size_t> tokenAt(const std::vector<Token>& tokens, std::size_t line, std::size_t column) {
    // lower_bound finds the first token on the line. A token containing the column wins at once;
    // otherwise the last token ending exactly at it is returned. For "MVI A", with MVI at [0,3)
    // and A at [4,5), column 3 gives MVI, column 4 gives A, and column 5 gives A by touching.
    auto first = std::lower_bound(tokens.begin(), tokens.end(), line,
                                  [](const Token& t, std::size_t l) { return t.line < l; });
    std::optional<std::size_t> touching;
    for (auto it = first; it != tokens.end() && it->line == line; ++it) {
        if (column >= it->begin && column < it->end) return static_cast<std::size_t>(it - tokens.begin());
        if (column == it->end) touching = static_cast<std::size_t>(it - tokens.begin());
    }
    return touching;
}

std::string hoverText(const Analysis& analysis, const std::vector<std::string_view>& lines, const Token& token,
                      sim::Model model) {
    switch (token.kind) {
    case TokenKind::Mnemonic:
    case TokenKind::Directive:
        return sim::describeWord(token.text, model);
    case TokenKind::Name:
        return nameHover(analysis, lines, nameKey(token.text));
    case TokenKind::Number:
        // numberValue reads the token's own notation, so a number written in any base gets the
        // same three-way hover.
        return "`" + token.text + "`: " + numberHover(numberValue(token.text));
    case TokenKind::Character:
        // The byte after the opening quote is the value, so a character token for A hovers as
        // 0041H, 65. A token shorter than two bytes gets no hover.
        return token.text.size() >= 2 ? "`" + token.text + "`: " + numberHover(static_cast<unsigned char>(token.text[1]))
                                      : std::string();
    default:
        return {};
    }
}

std::vector<const Token*> definitionsOf(const Analysis& analysis, const std::string& key) {
    std::vector<const Token*> found;
    for (const Token& token : analysis.tokens) {
        // Labels and assignments are the Name tokens whose role is not Use. Matching is by
        // nameKey, not by spelling.
        if (token.kind == TokenKind::Name && token.role != NameRole::Use && nameKey(token.text) == key) found.push_back(&token);
    }
    return found;
}

std::vector<const Token*> occurrencesOf(const Analysis& analysis, const std::string& key) {
    std::vector<const Token*> found;
    for (const Token& token : analysis.tokens) {
        if (token.kind == TokenKind::Name && nameKey(token.text) == key) found.push_back(&token);
    }
    return found;
}

std::string renameRefusal(const Analysis& analysis, const std::string& key, std::string_view newName) {
    // Checks run in order: the location counter, then the new name's form, then collisions.
    if (key == ".") return "the location counter . cannot be renamed";
    if (!isValidNewName(newName)) {
        std::string why(newName);
        why += " is not a name: it must start with a letter, '.', '_' or '$', go on with those or digits, and not be a "
               "mnemonic, a directive or a register";
        return why;
    }
    const std::string newKey = nameKey(newName);
    // A new name with the same key as the old one (a respelling) skips the collision check.
    // Otherwise the new key is taken if either the symbol table or any token already has it.
    if (newKey != key && (analysis.names.count(newKey) != 0 || !occurrencesOf(analysis, newKey).empty())) {
        return "the name " + newKey + " is already used in this source";
    }
    return {};
}

std::vector<std::pair<std::size_t, std::size_t>> commentBlocks(const std::vector<std::string_view>& lines) {
    std::vector<std::pair<std::size_t, std::size_t>> blocks;
    auto commentOnly = [](std::string_view line) {
        // A line counts only when its first non-blank byte is ';'. Blank lines and lines of code
        // break a block.
        std::size_t at = line.find_first_not_of(" \t");
        return at != std::string_view::npos && line[at] == ';';
    };
    for (std::size_t i = 0; i < lines.size();) {
        if (!commentOnly(lines[i])) {
            ++i;
            continue;
        }
        std::size_t last = i;
        while (last + 1 < lines.size() && commentOnly(lines[last + 1])) ++last;
        if (last > i) blocks.emplace_back(i, last);
        i = last + 1;
    }
    return blocks;
}

}  // namespace as85lsp
