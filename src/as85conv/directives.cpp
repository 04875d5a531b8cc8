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

// Directives that change nothing in the bytes: they become comments.
const std::set<std::string, std::less<>> ListingDirectives = {"TITLE", "PAGE", "EJECT", "SPACE", "NAME", "SUBTTL", ".LIST",
                                                              ".XLIST", ".8080", "ASEG", ".CREF", ".XCREF", ".SALL",
                                                              ".LALL", ".XALL", ".SFCOND", ".LFCOND", ".TFCOND"};

// Directives refused; those of MACRO-80 alone are ordinary names in the
// other dialects (an Intel source may call a label ENTRY or IF1).
struct RefusedDirective {
    std::vector<std::string_view> names;
    bool macroEightyOnly;
    const char* reason;
};

constexpr const char* Relocatable = "relocatable segments are not converted: the bytes' places depend on the linker";
constexpr const char* Shared = "names shared with other modules are not converted: the bytes depend on the linker";

const RefusedDirective RefusedDirectives[] = {
    {{"INCLUDE", "MACLIB", "$INCLUDE"}, false, "include files are not converted: as85 reads a single source"},
    {{"CSEG", "DSEG", "STKLN"}, false, Relocatable},
    {{"COMMON", ".PHASE", ".DEPHASE"}, true, Relocatable},
    {{"PUBLIC", "EXTRN"}, false, Shared},
    {{"EXT", "EXTERNAL", "ENTRY", "GLOBAL", ".REQUEST"}, true, Shared},
    {{"IF1", "IF2", "IFDEF", "IFNDEF", "IFB", "IFNB", "IFIDN", "IFDIF", "COND", "ENDC"}, true,
     "only IF, ELSE and ENDIF on a known value are converted"},
    {{".Z80", ".RADIX", ".COMMENT", ".PRINTX"}, true, "not converted"},
};

// The words of macros and repeated blocks, which the converter expands.
const std::set<std::string, std::less<>> MacroWords = {"MACRO", "ENDM", "REPT", "IRP", "IRPC", "EXITM", "LOCAL"};

}  // namespace

const char* refusalFor(const std::string& op, Dialect dialect) {
    for (const RefusedDirective& row : RefusedDirectives) {
        if (row.macroEightyOnly && dialect != Dialect::M80) continue;
        if (std::find(row.names.begin(), row.names.end(), op) != row.names.end()) return row.reason;
    }
    return nullptr;
}

Directive directiveOf(const std::string& op, Dialect dialect) {
    bool m80 = dialect == Dialect::M80;
    if (op == "ORG") return Directive::Org;
    if (op == "EQU") return Directive::Equ;
    if (op == "SET" || (m80 && (op == "DEFL" || op == "ASET"))) return Directive::Set;
    if (op == "DB" || (m80 && (op == "DEFB" || op == "DEFM"))) return Directive::Db;
    if (op == "DW" || (m80 && op == "DEFW")) return Directive::Dw;
    if (op == "DS" || (m80 && op == "DEFS")) return Directive::Ds;
    if (op == "END") return Directive::End;
    if (op == "IF" || (m80 && op == "IFT")) return Directive::If;
    if (m80 && op == "IFE") return Directive::IfFalse;
    if (op == "ELSE") return Directive::Else;
    if (op == "ENDIF") return Directive::Endif;
    if (ListingDirectives.count(op) != 0) return Directive::Listing;
    if (MacroWords.count(op) != 0) return Directive::Macro;
    if (refusalFor(op, dialect) != nullptr) return Directive::Refused;
    return Directive::None;
}

bool isKeyword(const std::string& op, Dialect dialect) {
    return findInstruction(op) != nullptr || directiveOf(op, dialect) != Directive::None;
}

bool isMacroWord(const std::string& word) { return MacroWords.count(word) != 0; }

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
    auto node = edit.operand(0);
    Evaluation e = evaluate(*node, address_);
    SymbolKind kind = which == Directive::Equ ? SymbolKind::Equate : SymbolKind::Variable;
    std::string value;
    try {
        if (e.forward && e.value) {
            // as85's first pass would give the name a value from names not yet known.
            value = hexNumber(*e.value);
        } else {
            value = emitWord(*node, Place{address_, "."});
        }
    } catch (const Refusal&) {
        define(*s.label, kind, e.value, e.constant && !e.forward);
        throw;
    }
    define(*s.label, kind, e.value, e.constant && !e.forward);
    writeLabel(edit, false);
    edit.replace(edit.tokens[s.op], "=");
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
    auto isText = [&](std::pair<std::size_t, std::size_t> item) {
        return unit == 1 && item.second - item.first == 1 && t[item.first].kind == TokenKind::String;
    };
    std::uint32_t bytes = 0;
    for (auto item : s.operands) {
        if (item.first == item.second) throw Refusal("an empty item in " + s.opName);
        bytes += isText(item) ? static_cast<std::uint32_t>(t[item.first].text.size()) : static_cast<std::uint32_t>(unit);
    }
    std::uint16_t start = address_;
    address_ = static_cast<std::uint16_t>(address_ + bytes);

    std::vector<DataPart> parts;
    // `$` is the statement's address there, as85's `.` the item's own: the
    // item's offset in the statement makes up the difference.
    std::uint32_t offset = 0;
    for (auto item : s.operands) {
        Place place{start, offset == 0 ? "." : "(.-" + hexNumber(offset) + ")"};
        const Token& token = t[item.first];
        offset += isText(item) ? static_cast<std::uint32_t>(token.text.size()) : static_cast<std::uint32_t>(unit);
        if (isText(item)) {
            if (token.text.empty()) throw Refusal("an empty string in " + s.opName);
            textParts(parts, token.text);
            continue;
        }
        auto node = parseExpression(t, item.first, item.second);
        parts.push_back({false, unit == 1 ? emitByte(*node, place) : emitWord(*node, place)});
    }
    writeData(edit, unit == 1 ? ".BYTE" : ".WORD", parts);
}

void Converter::end(Edit& edit) {
    const Statement& s = edit.statement;
    labelHere(s);
    if (s.operands.size() > 1) throw Refusal("END takes at most one operand");
    ended_ = true;
    writeLabel(edit, true);
    edit.replace(edit.tokens[s.op], ".END");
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
