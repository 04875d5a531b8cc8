// Directives: which word is which directive in each dialect, and the
// conversion of each, chosen from a table keyed by directive. Each takes its
// effect (a definition, the location counter) before it writes, so that a
// line refused while writing counts the same in every pass.
#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "as85conv/converter.h"

namespace as85conv::detail {

namespace {

// Directives that change nothing in the bytes: they become comments. AS
// has its own; its CPU takes only the 8080 and 8085 here, whose code as85
// makes alike, and RELAXED only lets it read numbers of every form, as the
// converter does.
const std::set<std::string, std::less<>> ListingDirectives = {"TITLE", "PAGE", "EJECT", "SPACE", "NAME", "SUBTTL", ".LIST",
                                                              ".XLIST", ".8080", "ASEG", ".CREF", ".XCREF", ".SALL",
                                                              ".LALL", ".XALL", ".SFCOND", ".LFCOND", ".TFCOND"};
const std::set<std::string, std::less<>> AsListingDirectives = {"CPU", "PAGE", "NEWPAGE", "TITLE", "LISTING",
                                                                "MACEXP", "RELAXED", "PRTINIT", "PRTEXIT"};

// Directives refused; those of one dialect alone are ordinary names in the
// others (an Intel source may call a label ENTRY or IF1).
enum class Only { All, M80, As };

struct RefusedDirective {
    std::vector<std::string_view> names;
    Only only;
    const char* reason;
};

constexpr const char* Relocatable = "relocatable segments are not converted: the bytes' places depend on the linker";
constexpr const char* Shared = "names shared with other modules are not converted: the bytes depend on the linker";

constexpr const char* OnlyIf = "only IF, ELSE and ENDIF on a known value are converted";

const RefusedDirective RefusedDirectives[] = {
    {{"INCLUDE", "MACLIB", "$INCLUDE"}, Only::All, "include files are not converted: as85 reads a single source"},
    {{"CSEG", "DSEG", "STKLN"}, Only::All, Relocatable},
    {{"COMMON", ".PHASE", ".DEPHASE"}, Only::M80, Relocatable},
    {{"PUBLIC", "EXTRN"}, Only::All, Shared},
    {{"EXT", "EXTERNAL", "ENTRY", "GLOBAL", ".REQUEST"}, Only::M80, Shared},
    {{"IF1", "IF2", "IFDEF", "IFNDEF", "COND", "ENDC"}, Only::M80, OnlyIf},
    {{".Z80", ".RADIX", ".COMMENT", ".PRINTX"}, Only::M80, "not converted"},
    {{"IFDEF", "IFNDEF", "IFUSED", "IFNUSED", "IFEXIST", "IFNEXIST", "IFB", "IFNB", "SWITCH", "CASE", "ELSECASE",
      "ENDCASE", "WHILE", "ENDW"},
     Only::As, OnlyIf},
    {{"BINCLUDE"}, Only::As, "include files are not converted: as85 reads a single source"},
    {{"PHASE", "DEPHASE", "SEGMENT", "SECTION", "ENDSECTION"}, Only::As, Relocatable},
    {{"RADIX", "OUTRADIX", "DD", "DQ", "DT", "DC", "DUP", "ENUM", "STRUCT", "ENDSTRUCT", "FUNCTION", "CHARSET", "CODEPAGE",
      "ASSUME", "SHARED", "SAVE", "RESTORE", "PADDING", "MESSAGE", "WARNING", "ERROR", "FATAL", "READ", "INTSYNTAX"},
     Only::As, "not converted"},
};

bool inDialect(Only only, Dialect dialect) {
    return only == Only::All || (only == Only::M80 && dialect == Dialect::M80) || (only == Only::As && dialect == Dialect::As);
}

// The words of macros and repeated blocks, which the converter expands.
const std::set<std::string, std::less<>> MacroWords = {"MACRO", "ENDM", "REPT", "IRP", "IRPC", "EXITM", "LOCAL"};

}  // namespace

const char* refusalFor(const std::string& op, Dialect dialect) {
    for (const RefusedDirective& row : RefusedDirectives) {
        if (!inDialect(row.only, dialect)) continue;
        if (std::find(row.names.begin(), row.names.end(), op) != row.names.end()) return row.reason;
    }
    return nullptr;
}

Directive directiveOf(const std::string& op, Dialect dialect) {
    bool m80 = dialect == Dialect::M80;
    bool as = dialect == Dialect::As;
    if (op == "ORG") return Directive::Org;
    // AS's PORT names an address in the I/O space, which as85 does not keep apart.
    if (op == "EQU" || (as && op == "PORT")) return Directive::Equ;
    if (op == "SET" || (m80 && (op == "DEFL" || op == "ASET"))) return Directive::Set;
    if (op == "DB" || (m80 && (op == "DEFB" || op == "DEFM"))) return Directive::Db;
    if (op == "DW" || (m80 && op == "DEFW")) return Directive::Dw;
    if (op == "DS" || (m80 && op == "DEFS")) return Directive::Ds;
    if (op == "END") return Directive::End;
    if (op == "IF" || (m80 && op == "IFT")) return Directive::If;
    if (m80 && op == "IFE") return Directive::IfFalse;
    if (m80 && isTextCondition(op)) return Directive::IfText;
    if (as && op == "ELSEIF") return Directive::ElseIf;
    if (op == "ELSE") return Directive::Else;
    if (op == "ENDIF") return Directive::Endif;
    if ((as ? AsListingDirectives : ListingDirectives).count(op) != 0) return Directive::Listing;
    if (MacroWords.count(op) != 0) return Directive::Macro;
    if (refusalFor(op, dialect) != nullptr) return Directive::Refused;
    return Directive::None;
}

bool isKeyword(const std::string& op, Dialect dialect) {
    return findInstruction(op) != nullptr || directiveOf(op, dialect) != Directive::None;
}

bool isMacroWord(const std::string& word) { return MacroWords.count(word) != 0; }

bool isTextCondition(const std::string& word) { return word == "IFB" || word == "IFNB" || word == "IFIDN" || word == "IFDIF"; }

void Converter::directive(Directive which, Edit& edit) {
    struct Row {
        Directive directive;
        void (Converter::*convert)(Edit&);
    };
    static constexpr Row Rows[] = {
        {Directive::Org, &Converter::origin},
        {Directive::Ds, &Converter::storage},
        {Directive::End, &Converter::end},
        {Directive::Listing, &Converter::listing},
        {Directive::Refused, &Converter::refusedDirective},
        {Directive::None, &Converter::instruction},
    };
    switch (which) {
    case Directive::Equ:
    case Directive::Set: equate(which, edit); return;
    case Directive::Db: data(edit, 1); return;
    case Directive::Dw: data(edit, 2); return;
    case Directive::Macro: throw Refusal(edit.statement.opName + " does not stand where a macro's words stand");
    default: break;
    }
    // IF, ELSE and ENDIF are the pass's own: they never come here.
    const Row* row = std::find_if(std::begin(Rows), std::end(Rows), [&](const Row& r) { return r.directive == which; });
    if (row != std::end(Rows)) (this->*row->convert)(edit);
}

void Converter::labelHere(const Statement& s) {
    if (s.label != nullptr) define(*s.label, SymbolKind::Label, address_, false);
}

// EQU and SET. The operand is written before the name takes its new value:
// V SET V SHL 1 folds with the value V had above this line.
void Converter::equate(Directive which, Edit& edit) {
    const Statement& s = edit.statement;
    if (s.label == nullptr) throw Refusal(s.opName + " needs a name");
    edit.wantOperands(1);
    const Token& first = edit.tokens[s.operands[0].first];
    bool quoted = first.kind == TokenKind::String && current_.text[first.begin] == '"';
    if (dialect_ == Dialect::As && quoted && s.operands[0].second - s.operands[0].first == 1) {
        // A name for a string, which as85 has not: its uses in DB become the
        // characters, and the definition a comment.
        checkNewName(*s.label);
        strings_[upper(s.label->text)] = first.text;
        edit.comment = true;
        return;
    }
    auto node = edit.operand(0);
    Evaluation e = evaluate(*node, address_);
    SymbolKind kind = which == Directive::Equ ? SymbolKind::Equate : SymbolKind::Variable;
    std::string value;
    try {
        if (e.forward && e.value) {
            // as85's first pass would give the name a value from names not yet known.
            value = hexNumber(word(*e.value));
        } else {
            value = emitWord(*node, Place{address_, "."});
        }
    } catch (const Refusal&) {
        define(*s.label, kind, e.value, e.constant && !e.forward);
        throw;
    }
    define(*s.label, kind, e.value, e.constant && !e.forward);
    writeLabel(edit, false);
    replaceWord(edit, edit.tokens[s.op], edit.tokens[s.operands[0].first].begin, "=");
    edit.replaceOperand(0, value);
}

void Converter::origin(Edit& edit) {
    const Statement& s = edit.statement;
    if (s.label != nullptr) throw Refusal("a label on ORG");
    edit.wantOperands(1);
    auto node = edit.operand(0);
    Place place{address_, "."};
    address_ = valueHere(*node, address_, "ORG");
    edit.replacements.push_back({edit.tokens[s.op].begin, edit.tokens.back().end, ". = " + emitWord(*node, place)});
}

// Storage that would run past FFFFH wraps the location counter round to 0,
// which no source means; storage up to the very top is fine.
void Converter::checkRoom(std::uint16_t size) const {
    if (address_ + std::uint32_t{size} > 0x10000) {
        throw Refusal("DS " + hexNumber(size) + " at " + hexNumber(address_) + " runs past FFFFH");
    }
}

void Converter::storage(Edit& edit) {
    const Statement& s = edit.statement;
    labelHere(s);
    if (s.operands.size() == 2 && dialect_ == Dialect::M80) {
        filled(edit);
        return;
    }
    edit.wantOperands(1);
    auto node = edit.operand(0);
    Place place{address_, "."};
    std::uint16_t size = valueHere(*node, address_, "DS");
    checkRoom(size);
    address_ = static_cast<std::uint16_t>(address_ + size);
    writeLabel(edit, true);
    // Only DS 8000H at 8000H ends exactly at the top and still draws as85's overflow letter.
    std::string to = overflows(place.here, size, false) ? "0" : ". + " + atLeast(emit(*node, place), 1);
    edit.replacements.push_back({edit.tokens[s.op].begin, edit.tokens.back().end, ". = " + to});
}

// M80's DS n,fill places n bytes of fill: the same list of bytes here.
void Converter::filled(Edit& edit) {
    const Statement& s = edit.statement;
    for (auto [first, last] : s.operands)
        if (first == last) throw Refusal("an empty operand");
    auto count = edit.operand(0);
    std::uint16_t n = valueHere(*count, address_, "DS");
    if (n == 0) throw Refusal("DS 0 with a fill byte places nothing");
    checkRoom(n);
    Place place{address_, ""};
    address_ = static_cast<std::uint16_t>(address_ + n);
    writeLabel(edit, true);
    std::vector<DataPart> parts(n, DataPart{false, emitByte(*edit.operand(1), place)});
    writeData(edit, ".BYTE", parts);
}

namespace {

// The characters of a DB string: a run that .ASCII carries and a reader
// sees (printing characters, blanks, tabs) is a text; any other byte is
// written as its number, since as85 ends a line at some of them, drops
// others, and none of them shows.
void textParts(std::vector<DataPart>& parts, const std::string& chars) {
    for (char c : chars) {
        auto code = static_cast<unsigned char>(c);
        if ((code >= 0x20 && code < 0x7F) || c == '\t') {
            if (parts.empty() || !parts.back().text) parts.push_back({true, ""});
            parts.back().content += c;
        } else {
            parts.push_back({false, hexNumber(code)});
        }
    }
}

}  // namespace

// DB (unit 1) or DW (unit 2). The items are counted before any is written.
void Converter::data(Edit& edit, int unit) {
    const Statement& s = edit.statement;
    const std::vector<Token>& t = edit.tokens;
    labelHere(s);
    writeLabel(edit, true);
    if (s.operands.empty()) throw Refusal(s.opName + " needs at least one item");
    // A string, or in AS a name that stands for one, is its characters.
    auto textOf = [&](std::pair<std::size_t, std::size_t> item) -> const std::string* {
        if (unit != 1 || item.second - item.first != 1) return nullptr;
        const Token& token = t[item.first];
        if (token.kind == TokenKind::String) return &token.text;
        auto text = strings_.find(upper(token.text));
        return token.kind == TokenKind::Name && text != strings_.end() ? &text->second : nullptr;
    };
    auto isText = [&](std::pair<std::size_t, std::size_t> item) { return textOf(item) != nullptr; };
    auto unreserved = [&](std::pair<std::size_t, std::size_t> item) {
        return item.second - item.first != 1 || t[item.first].kind != TokenKind::Punct || t[item.first].text != "?";
    };
    std::uint32_t bytes = 0;
    for (auto item : s.operands) {
        if (item.first == item.second) throw Refusal("an empty item in " + s.opName);
        bytes += isText(item) ? static_cast<std::uint32_t>(textOf(item)->size()) : static_cast<std::uint32_t>(unit);
    }
    if (std::none_of(s.operands.begin(), s.operands.end(), unreserved)) {
        // AS's DB ? and DW ? reserve their bytes, as DS does.
        std::uint16_t size = static_cast<std::uint16_t>(bytes);
        checkRoom(size);
        address_ = static_cast<std::uint16_t>(address_ + size);
        edit.replacements.push_back({t[s.op].begin, t.back().end, ". = . + " + hexNumber(size)});
        return;
    }
    if (!std::all_of(s.operands.begin(), s.operands.end(), unreserved)) throw Refusal("'?' among values in " + s.opName);
    std::uint16_t start = address_;
    address_ = static_cast<std::uint16_t>(address_ + bytes);

    std::vector<DataPart> parts;
    // `$` is the statement's address there, as85's `.` the item's own: the
    // item's offset in the statement makes up the difference.
    std::uint32_t offset = 0;
    for (auto item : s.operands) {
        Place place{start, offset == 0 ? "." : "(.-" + hexNumber(offset) + ")"};
        if (const std::string* text = textOf(item)) {
            if (text->empty()) throw Refusal("an empty string in " + s.opName);
            offset += static_cast<std::uint32_t>(text->size());
            textParts(parts, *text);
            continue;
        }
        offset += static_cast<std::uint32_t>(unit);
        auto node = parseExpression(t, item.first, item.second, dialect_);
        parts.push_back({false, unit == 1 ? emitByte(*node, place) : emitWord(*node, place)});
        Evaluation e = evaluate(*node, start);
        if (e.wrapped && e.value) {
            // The Intel family computes in 16 bits and says nothing.
            std::string written = current_.text.substr(t[item.first].begin, t[item.second - 1].end - t[item.first].begin);
            addNote("'" + written + "' passes FFFFH; the source's assembler, computing in 16 bits, takes it as " + hexNumber(low16(*e.value)));
        }
    }
    writeData(edit, unit == 1 ? ".BYTE" : ".WORD", parts);
}

void Converter::end(Edit& edit) {
    const Statement& s = edit.statement;
    labelHere(s);
    if (s.operands.size() > 1) throw Refusal("END takes at most one operand");
    ended_ = true;
    writeLabel(edit, true);
    if (s.operands.empty()) {
        edit.replace(edit.tokens[s.op], ".END");
    } else {
        replaceWord(edit, edit.tokens[s.op], edit.tokens[s.operands[0].first].begin, ".END");
    }
    if (s.operands.size() == 1) edit.replaceOperand(0, emitWord(*edit.operand(0), Place{address_, "."}));
}

void Converter::listing(Edit& edit) {
    if (edit.statement.label != nullptr) throw Refusal("a label on " + edit.statement.opName);
    edit.comment = true;
}

// cppcheck-suppress constParameter -- every converter of the table takes the same parameter
void Converter::refusedDirective(Edit& edit) {
    // Its label still counts, so that its uses are not refused as well.
    labelHere(edit.statement);
    throw Refusal(refusalFor(edit.statement.opName, dialect_));
}

}  // namespace as85conv::detail
