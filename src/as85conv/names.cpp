// Names: the symbol table the passes fill, the words a name may not be, and
// the new names for those as85 reads otherwise (its pair names, characters
// it does not take in a name, LOCAL names of macros).
#include <algorithm>
#include <string>

#include "as85conv/converter.h"

namespace as85conv::detail {

std::string Converter::nameFor(const std::string& written) const {
    auto it = renamed_.find(upper(written));
    return it == renamed_.end() ? written : it->second;
}

void Converter::checkNewName(const Token& name) const {
    std::string key = upper(name.text);
    static const std::set<std::string, std::less<>> Registers = {"A", "B", "C", "D", "E", "H", "L", "M"};
    static const std::set<std::string, std::less<>> Reserved = {"SP", "PSW"};
    if (Registers.count(key) != 0) throw Refusal("'" + name.text + "' is a reserved word");
    // AS takes any other word for a label in column 1 (SP, PSW, CP, IN).
    if (dialect_ == Dialect::As) return;
    // MACRO-80 takes an 8080 mnemonic for a label's name (daa:, lda:), and so does as85.
    bool mnemonic = dialect_ == Dialect::M80 && findInstruction(key) != nullptr;
    bool keyword = isKeyword(key, dialect_) && directiveOf(key, dialect_) != Directive::Listing && !mnemonic;
    if (Reserved.count(key) != 0 || keyword) throw Refusal("'" + name.text + "' is a reserved word");
}

void Converter::define(const Token& name, SymbolKind kind, std::optional<std::int64_t> value, bool constant) {
    checkNewName(name);
    std::string key = upper(name.text);
    auto [it, fresh] = symbols_.try_emplace(key);
    Symbol& symbol = it->second;
    // A predefined name the source defines is the source's own from then on.
    bool again = definedThisPass_.count(key) != 0 && symbol.kind != SymbolKind::Predefined;
    if (!fresh && again && !(symbol.kind == SymbolKind::Variable && kind == SymbolKind::Variable)) {
        throw Refusal("'" + name.text + "' is defined twice (first on line " + std::to_string(symbol.line) + ")");
    }
    if (!again) symbol.line = lineNumber_;
    symbol.kind = kind;
    definedThisPass_.insert(key);
    if (value) {
        symbol.value = *value;
        symbol.known = true;
    }
    symbol.constant = constant;
}

bool Converter::sameValues(const std::map<std::string, Symbol>& before) const {
    if (before.size() != symbols_.size()) return false;
    for (const auto& [name, symbol] : symbols_) {
        auto it = before.find(name);
        if (it == before.end() || it->second.value != symbol.value || it->second.known != symbol.known) return false;
    }
    return true;
}

// Names as85 reads otherwise: its pair names, and characters it does not
// take in a name. The new names have a '$', which no source name here has.
void Converter::chooseNames() {
    static const std::set<std::string, std::less<>> PairNames = {"BC", "DE", "HL", "AF", "SP"};
    for (const auto& [key, symbol] : symbols_) {
        if (auto local = localNames_.find(key); local != localNames_.end()) {
            std::string unique = local->second;
            for (int n = 2; symbols_.count(upper(unique)) != 0 || taken(unique); ++n) unique = local->second + "_" + std::to_string(n);
            renamed_[key] = unique;
            continue;
        }
        std::string name;
        bool change = PairNames.count(key) != 0;
        for (char c : key) {
            if (c == '?') {
                name += "$Q";
                change = true;
            } else if (c == '@') {
                name += "$A";
                change = true;
            } else {
                name += c;
            }
        }
        if (!change) continue;
        if (PairNames.count(key) != 0) name += "$";
        std::string unique = name;
        for (int n = 2; symbols_.count(unique) != 0 || taken(unique); ++n) unique = name + std::to_string(n);
        renamed_[key] = unique;
    }
}

bool Converter::taken(const std::string& name) const {
    return std::any_of(renamed_.begin(), renamed_.end(), [&](const auto& entry) { return entry.second == name; });
}

}  // namespace as85conv::detail
