// The converter's passes over an Intel-style source. The first passes learn
// every symbol's value the way the source's own assembler would: labels from
// the location counter and the size of each statement, equates and SET
// variables in source order, forward references from the pass before. The
// last pass writes each line again in as85's dialect, replacing only the
// spans that differ (labels, mnemonics of directives, operands), so blanks,
// tabs and comments stay where they were.
//
// Known values serve exactness, not folding for its own sake: an operator
// as85 lacks is folded only when its operands are numbers and equates of
// numbers; an 8-bit operand the source's assembler takes as a negative byte
// (0FF00H to 0FFFFH) is wrapped in L( ); a sum that would draw as85's
// overflow letter is written as its value.
#include "as85conv/convert.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>

#include "as85conv/intel_syntax.h"
#include "as85conv/macros.h"

namespace as85conv {

std::optional<Dialect> dialectNamed(std::string_view name) {
    if (name == "intel") return Dialect::Intel;
    if (name == "cpm") return Dialect::Cpm;
    if (name == "m80") return Dialect::M80;
    return std::nullopt;
}

namespace {

// as85 cuts a longer line there and reads the rest as a line of its own.
constexpr std::size_t MaxLineLength = 1024;

// Operand forms: r a register, n a byte, nn a word, rp a register pair of the
// set the instruction takes.
enum class Form { None, R, RR, RN, N, NN, RpAll, RpStack, RpIndex, RpWord, Restart };

struct Instruction {
    const char* mnemonic;
    Form form;
    int size;
};

constexpr Instruction Instructions[] = {
    {"ACI", Form::N, 2},       {"ADC", Form::R, 1},       {"ADD", Form::R, 1},     {"ADI", Form::N, 2},
    {"ANA", Form::R, 1},       {"ANI", Form::N, 2},       {"CALL", Form::NN, 3},   {"CC", Form::NN, 3},
    {"CM", Form::NN, 3},       {"CMA", Form::None, 1},    {"CMC", Form::None, 1},  {"CMP", Form::R, 1},
    {"CNC", Form::NN, 3},      {"CNZ", Form::NN, 3},      {"CP", Form::NN, 3},     {"CPE", Form::NN, 3},
    {"CPI", Form::N, 2},       {"CPO", Form::NN, 3},      {"CZ", Form::NN, 3},     {"DAA", Form::None, 1},
    {"DAD", Form::RpAll, 1},   {"DCR", Form::R, 1},       {"DCX", Form::RpAll, 1}, {"DI", Form::None, 1},
    {"EI", Form::None, 1},     {"HLT", Form::None, 1},    {"IN", Form::N, 2},      {"INR", Form::R, 1},
    {"INX", Form::RpAll, 1},   {"JC", Form::NN, 3},       {"JM", Form::NN, 3},     {"JMP", Form::NN, 3},
    {"JNC", Form::NN, 3},      {"JNZ", Form::NN, 3},      {"JP", Form::NN, 3},     {"JPE", Form::NN, 3},
    {"JPO", Form::NN, 3},      {"JZ", Form::NN, 3},       {"LDA", Form::NN, 3},    {"LDAX", Form::RpIndex, 1},
    {"LHLD", Form::NN, 3},     {"LXI", Form::RpWord, 3},  {"MOV", Form::RR, 1},    {"MVI", Form::RN, 2},
    {"NOP", Form::None, 1},    {"ORA", Form::R, 1},       {"ORI", Form::N, 2},     {"OUT", Form::N, 2},
    {"PCHL", Form::None, 1},   {"POP", Form::RpStack, 1}, {"PUSH", Form::RpStack, 1}, {"RAL", Form::None, 1},
    {"RAR", Form::None, 1},    {"RC", Form::None, 1},     {"RET", Form::None, 1},  {"RIM", Form::None, 1},
    {"RLC", Form::None, 1},    {"RM", Form::None, 1},     {"RNC", Form::None, 1},  {"RNZ", Form::None, 1},
    {"RP", Form::None, 1},     {"RPE", Form::None, 1},    {"RPO", Form::None, 1},  {"RRC", Form::None, 1},
    {"RST", Form::Restart, 1}, {"RZ", Form::None, 1},     {"SBB", Form::R, 1},     {"SBI", Form::N, 2},
    {"SHLD", Form::NN, 3},     {"SIM", Form::None, 1},    {"SPHL", Form::None, 1}, {"STA", Form::NN, 3},
    {"STAX", Form::RpIndex, 1}, {"STC", Form::None, 1},   {"SUB", Form::R, 1},     {"SUI", Form::N, 2},
    {"XCHG", Form::None, 1},   {"XRA", Form::R, 1},       {"XRI", Form::N, 2},     {"XTHL", Form::None, 1},
};
static_assert(std::size(Instructions) == 80, "the 8085's 80 mnemonics");

const Instruction* findInstruction(const std::string& op) {
    const auto* found = std::find_if(std::begin(Instructions), std::end(Instructions),
                                     [&](const Instruction& instruction) { return op == instruction.mnemonic; });
    return found == std::end(Instructions) ? nullptr : found;
}

constexpr std::string_view RegisterNames = "BCDEHLMA";  // in the order of their codes

// Directives that change nothing in the bytes: they become comments.
const std::set<std::string, std::less<>> ListingDirectives = {"TITLE", "PAGE", "EJECT", "SPACE", "NAME", "SUBTTL", ".LIST",
                                                              ".XLIST", ".8080", "ASEG", ".CREF", ".XCREF", ".SALL",
                                                              ".LALL", ".XALL", ".SFCOND", ".LFCOND", ".TFCOND"};

struct RefusedDirective {
    std::vector<std::string_view> names;
    const char* reason;
};

const RefusedDirective RefusedDirectives[] = {
    {{"INCLUDE", "MACLIB", "$INCLUDE"}, "include files are not converted: as85 reads a single source"},
    {{"CSEG", "DSEG", "COMMON", ".PHASE", ".DEPHASE", "STKLN"},
     "relocatable segments are not converted: the bytes' places depend on the linker"},
    {{"PUBLIC", "EXTRN", "EXT", "EXTERNAL", "ENTRY", "GLOBAL", ".REQUEST"},
     "names shared with other modules are not converted: the bytes depend on the linker"},
    {{"IF1", "IF2", "IFDEF", "IFNDEF", "IFB", "IFNB", "IFIDN", "IFDIF", "COND", "ENDC"},
     "only IF, ELSE and ENDIF on a known value are converted"},
    {{".Z80", ".RADIX", ".COMMENT", ".PRINTX"}, "not converted"},
};

const char* refusalFor(const std::string& op) {
    for (const RefusedDirective& row : RefusedDirectives) {
        if (std::find(row.names.begin(), row.names.end(), op) != row.names.end()) return row.reason;
    }
    return nullptr;
}

enum class Directive { None, Org, Equ, Set, Db, Dw, Ds, End, If, IfFalse, Else, Endif, Listing, Macro, Refused };

// The words of macros and repeated blocks, which the converter expands.
const std::set<std::string, std::less<>> MacroWords = {"MACRO", "ENDM", "REPT", "IRP", "IRPC", "EXITM", "LOCAL"};

// Calls within calls, and the lines all expansions of one pass may make.
constexpr std::size_t MaxMacroNesting = 32;
constexpr std::size_t MaxGeneratedLines = 100000;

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
    if (refusalFor(op) != nullptr) return Directive::Refused;
    return Directive::None;
}

bool isKeyword(const std::string& op, Dialect dialect) {
    return findInstruction(op) != nullptr || directiveOf(op, dialect) != Directive::None;
}

enum class SymbolKind { Label, Equate, Variable };

struct Symbol {
    SymbolKind kind = SymbolKind::Label;
    std::uint16_t value = 0;
    bool known = false;
    bool constant = false;  // an equate or variable made of numbers only
    std::size_t line = 0;   // of its first definition
};

struct Evaluation {
    std::optional<std::uint16_t> value;  // empty when a name has no value yet
    bool constant = true;                // numbers and constant equates only
    bool forward = false;                // uses a name defined further down
    std::string unknown;                 // the first name without a value
    std::string forwardName;             // the first name defined further down
};

struct Text {
    std::string text;
    int level = 2;  // 0 a sum or signed term, 1 a product, 2 a primary
};

std::string hexNumber(std::uint32_t value) {
    if (value < 10) return std::to_string(value);
    constexpr std::string_view Digits = "0123456789ABCDEF";
    std::string digits;
    std::uint32_t v = value;
    do {
        digits.insert(digits.begin(), Digits[v % 16]);
        v /= 16;
    } while (v != 0);
    if (digits.front() > '9') digits.insert(digits.begin(), '0');
    return digits + "H";
}

// A character as34's scanner takes inside a constant or an .ASCII text:
// NUL and form feed end its statement, and it drops carriage returns.
void checkCharacter(char c) {
    if (c == '\0' || c == '\f' || c == '\r' || c == '\n' || c == '\x1A') {
        throw Refusal("a string holds a control character (code " + std::to_string(static_cast<unsigned char>(c)) +
                      ") that as85 does not read inside a line");
    }
}

struct Replacement {
    std::size_t begin;
    std::size_t end;
    std::string text;
};

// What `$` becomes where it stands: as85's `.` is the address of the
// instruction plus one in an instruction's operand, the address of the
// statement in an assignment, and the item's own address in data.
struct Place {
    std::uint16_t here = 0;   // the statement's address
    std::string hereText;     // empty where `$` cannot be written exactly
};

class Converter {
public:
    Converter(std::string_view source, Dialect dialect) : dialect_(dialect), lines_(readLines(source)) {}

    Conversion run() {
        // Equates may refer forwards, so their values settle over passes;
        // labels are placed by statements whose sizes never depend on them.
        for (int pass = 0; pass < 8; ++pass) {
            std::map<std::string, Symbol> before = symbols_;
            walk(false);
            if (pass > 0 && sameValues(before)) break;
        }
        chooseNames();
        walk(true);
        if (refused_.empty() && !renamed_.empty() && !output_.empty()) noteRenames();
        Conversion result;
        result.refused = std::move(refused_);
        if (!result.refused.empty()) return result;
        for (const Output& line : output_) {
            result.text += line.text + line.ending;
            result.lines.push_back(line.line);
        }
        return result;
    }

private:
    struct Output {
        std::string text;
        std::string ending;
        std::size_t line;  // of the source
    };

    struct Macro {
        std::vector<std::string> parameters;  // upper case
        std::vector<SourceLine> body;
    };

    // A MACRO, REPT, IRP or IRPC whose body is being read, up to its ENDM.
    struct Collecting {
        std::string word;  // the directive
        std::string name;  // the macro's, for MACRO
        std::vector<std::string> parameters;
        std::vector<std::vector<std::string>> rounds;  // the arguments of each repetition
        int depth = 1;                                // ENDMs still to come
        std::vector<SourceLine> body;
        std::size_t line = 0;
        std::string origin;
    };

    // Generated lines being converted, and how deep the conditionals were
    // when they began (EXITM closes those opened since).
    struct Frame {
        std::vector<SourceLine> lines;
        std::size_t next = 0;
        std::size_t conditions = 0;
    };

    struct Condition {
        bool parentTaking;
        bool value;
        bool taking;
        bool seenElse;
        // cppcheck-suppress unusedStructMember -- named when an IF is left open at the end
        std::size_t line;
    };

    Dialect dialect_;
    std::vector<SourceLine> lines_;
    std::map<std::string, Macro> macros_;  // by upper-case name
    std::optional<Collecting> collecting_;
    std::vector<Frame> frames_;
    std::size_t generated_ = 0;  // lines the expansions of this pass made
    std::size_t locals_ = 0;     // LOCAL names given out in this pass
    std::map<std::string, std::string> localNames_;  // "??0001" -> the LOCAL name and its number, "LOOP.1"
    const SourceLine* current_ = nullptr;
    std::map<std::string, Symbol> symbols_;      // by upper-case name
    std::set<std::string> definedThisPass_;
    std::map<std::string, std::string> renamed_;  // upper-case name -> name written here
    std::vector<Output> output_;
    std::vector<Refused> refused_;
    std::vector<Condition> conditions_;
    std::uint16_t address_ = 0;
    bool ended_ = false;
    bool writing_ = false;
    std::size_t lineNumber_ = 0;

    bool sameValues(const std::map<std::string, Symbol>& before) const {
        if (before.size() != symbols_.size()) return false;
        for (const auto& [name, symbol] : symbols_) {
            auto it = before.find(name);
            if (it == before.end() || it->second.value != symbol.value || it->second.known != symbol.known) return false;
        }
        return true;
    }

    void walk(bool writing) {
        writing_ = writing;
        definedThisPass_.clear();
        conditions_.clear();
        address_ = 0;
        ended_ = false;
        macros_.clear();
        collecting_.reset();
        frames_.clear();
        generated_ = 0;
        locals_ = 0;
        std::size_t index = 0;
        for (;;) {
            SourceLine line;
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
            current_ = &line;
            lineNumber_ = line.line;
            std::string out = line.text;
            bool beforeEnd = !ended_;
            try {
                // A longer line would be cut by as85 anyway; refusing it first
                // also bounds the work and the depth of what it holds.
                if (beforeEnd && line.text.size() > MaxLineLength) {
                    throw Refusal("the line is longer than the " + std::to_string(MaxLineLength) +
                                  " characters as85 reads in one line");
                }
                out = convertLine(line.text);
                if (!line.origin.empty()) out += "\t; line " + std::to_string(line.line) + ", " + line.origin;
                if (beforeEnd && out.size() > MaxLineLength) {
                    throw Refusal("the converted line is longer than the " + std::to_string(MaxLineLength) +
                                  " characters as85 reads in one line");
                }
            } catch (const Refusal& refusal) {
                std::string reason = refusal.what();
                if (!line.origin.empty()) reason = std::string("in ").append(line.origin).append(": ").append(reason);
                if (writing) refused_.push_back({lineNumber_, reason});
            }
            if (writing) output_.push_back({std::move(out), line.ending, line.line});
        }
        current_ = nullptr;
        if (writing && collecting_) {
            refused_.push_back({collecting_->line, collecting_->word + " without its ENDM"});
        }
        if (writing && !conditions_.empty()) refused_.push_back({conditions_.back().line, "IF without its ENDIF"});
        std::stable_sort(refused_.begin(), refused_.end(), [](const Refused& a, const Refused& b) { return a.line < b.line; });
    }

    // --- macros and repeated blocks ---

    // The operation of a line and where it ends, with the label before it.
    struct MacroHeading {
        std::string op;
        std::size_t opBegin = 0;
        std::size_t opEnd = 0;
        std::string label;  // as written
        std::size_t labelEnd = 0;
    };

    MacroHeading macroHeading(std::string_view text) const {
        Heading h = headingOf(text, dialect_);
        auto expands = [&](const std::string& word) { return MacroWords.count(word) != 0 || macros_.count(word) != 0; };
        MacroHeading m;
        if (h.second == "MACRO" || h.firstHasColon || (!expands(h.first) && expands(h.second))) {
            m.op = h.second;
            m.opBegin = h.secondBegin;
            m.opEnd = h.secondEnd;
            if (!h.first.empty()) m.label = std::string(text.substr(h.firstBegin, h.first.size()));
            m.labelEnd = h.firstEnd;
        } else {
            m.op = h.first;
            m.opBegin = h.firstBegin;
            m.opEnd = h.firstEnd;
        }
        return m;
    }

    unsigned valueOfText(std::string_view text, const char* what) {
        Tokens tokens = tokenize(text, dialect_);
        auto node = parseExpression(tokens.tokens, 0, tokens.tokens.size());
        return valueHere(*node, address_, what);
    }

    // A line of a body being read: nested blocks are counted so that the
    // right ENDM closes it.
    std::string collectLine(const std::string& text) {
        MacroHeading m = macroHeading(text);
        Collecting& c = *collecting_;
        if (m.op == "MACRO" || m.op == "REPT" || m.op == "IRP" || m.op == "IRPC") ++c.depth;
        if (m.op == "ENDM" && --c.depth == 0) {
            Collecting done = std::move(c);
            collecting_.reset();
            if (done.word == "MACRO") {
                macros_[done.name] = {done.parameters, std::move(done.body)};
            } else {
                if (generated_ + done.rounds.size() * done.body.size() > MaxGeneratedLines) {
                    throw Refusal("the expansions grow past " + std::to_string(MaxGeneratedLines) + " lines");
                }
                std::vector<SourceLine> lines;
                for (const std::vector<std::string>& round : done.rounds) {
                    std::map<std::string, std::string> arguments;
                    for (std::size_t i = 0; i < done.parameters.size() && i < round.size(); ++i) arguments[done.parameters[i]] = round[i];
                    expandInto(lines, done.body, arguments, done.word + " on line " + std::to_string(done.line));
                }
                pushFrame(std::move(lines));
            }
            return ";" + text;
        }
        c.body.push_back(*current_);
        return ";" + text;
    }

    void expandInto(std::vector<SourceLine>& lines, const std::vector<SourceLine>& body,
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
                localNames_[placeholder] = std::string(name).append(".").append(number);
            }
        }
        if (generated_ + body.size() > MaxGeneratedLines) {
            throw Refusal("the expansions grow past " + std::to_string(MaxGeneratedLines) + " lines");
        }
        generated_ += body.size();
        for (const SourceLine& line : body) {
            bool keep = arguments.empty() || macroHeading(line.text).op == "LOCAL";
            lines.push_back({keep ? line.text : substitute(line.text, arguments, dialect_), line.ending, line.line, origin});
        }
    }

    void pushFrame(std::vector<SourceLine> lines) {
        if (frames_.size() >= MaxMacroNesting) {
            throw Refusal("macro calls nest deeper than " + std::to_string(MaxMacroNesting));
        }
        frames_.push_back({std::move(lines), 0, conditions_.size()});
    }

    // A line whose operation is a macro word or a macro's name: the line
    // becomes a comment (a label before it stays), and what it makes follows.
    std::optional<std::string> macroLine(const std::string& text) {
        MacroHeading m = macroHeading(text);
        bool call = macros_.count(m.op) != 0;
        if (!call && MacroWords.count(m.op) == 0) return std::nullopt;
        std::string operands(operandText(text, m.opEnd, dialect_));
        auto valueOf = [&](std::string_view expression) { return valueOfText(expression, "a % argument"); };
        std::string comment = ";" + text;
        if (!m.label.empty() && m.op != "MACRO") {
            Token label;
            label.kind = TokenKind::Name;
            label.text = m.label;
            define(label, SymbolKind::Label, address_, false);
            comment = nameFor(m.label) + ":" + text.substr(m.labelEnd, m.opBegin - m.labelEnd) + ";" + text.substr(m.opBegin);
        }
        std::string here = " on line " + std::to_string(lineNumber_);
        if (call) {
            const Macro& macro = macros_.at(m.op);
            std::vector<std::string> arguments = splitArguments(operands, dialect_, valueOf);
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
            unsigned count = valueOfText(operands, "REPT");
            c.rounds.assign(count, {});
        } else if (m.op == "IRP" || m.op == "IRPC") {
            std::vector<std::string> parts = splitArguments(operands, dialect_, valueOf);
            if (parts.size() < 2 || parts[0].empty()) throw Refusal(m.op + " takes a parameter and a list");
            c.parameters.push_back(upper(parts[0]));
            if (m.op == "IRP") {
                std::string list = parts[1];
                for (std::size_t i = 2; i < parts.size(); ++i) list += "," + parts[i];
                for (std::string& item : splitArguments(list, dialect_, valueOf)) c.rounds.push_back({std::move(item)});
            } else {
                for (char ch : parts[1]) c.rounds.push_back({std::string(1, ch)});
            }
        } else if (m.op == "ENDM") {
            throw Refusal("ENDM without MACRO, REPT, IRP or IRPC");
        } else if (m.op == "EXITM") {
            if (frames_.empty()) throw Refusal("EXITM outside a macro");
            Frame& frame = frames_.back();
            frame.next = frame.lines.size();
            conditions_.resize(frame.conditions);
            return comment;
        } else {
            if (current_->origin.empty()) throw Refusal("LOCAL outside a macro");
            return comment;
        }
        collecting_ = std::move(c);
        return comment;
    }

    // --- values ---

    Evaluation evaluate(const Node& node, std::uint16_t here) const {
        Evaluation result;
        switch (node.kind) {
        case Node::Kind::Number:
        case Node::Kind::Char:
            result.value = static_cast<std::uint16_t>(node.value);
            return result;
        case Node::Kind::Here:
            result.value = here;
            result.constant = false;
            return result;
        case Node::Kind::Symbol: {
            std::string key = upper(node.text);
            auto it = symbols_.find(key);
            if (definedThisPass_.count(key) == 0) {
                result.forward = true;
                result.forwardName = node.text;
            }
            if (it == symbols_.end() || !it->second.known) {
                result.unknown = node.text;
                result.constant = false;
                return result;
            }
            result.value = it->second.value;
            result.constant = it->second.kind != SymbolKind::Label && it->second.constant;
            return result;
        }
        case Node::Kind::Paren:
            return evaluate(*node.left, here);
        case Node::Kind::Unary: {
            result = evaluate(*node.left, here);
            if (!result.value) return result;
            std::uint16_t v = *result.value;
            if (node.op == "-") v = static_cast<std::uint16_t>(-v);
            if (node.op == "NOT") v = static_cast<std::uint16_t>(~v);
            if (node.op == "HIGH") v = static_cast<std::uint16_t>(v >> 8);
            if (node.op == "LOW") v = static_cast<std::uint16_t>(v & 0xFF);
            result.value = v;
            return result;
        }
        case Node::Kind::Binary:
            break;
        }
        // A long chain such as 1+2+3+... leans to the left: walk down its
        // left side in a loop, so that its length costs no stack.
        std::vector<const Node*> chain;
        const Node* bottom = &node;
        while (bottom->kind == Node::Kind::Binary) {
            chain.push_back(bottom);
            bottom = bottom->left.get();
        }
        result = evaluate(*bottom, here);
        for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
            result = combine((*link)->op, result, evaluate(*(*link)->right, here));
        }
        return result;
    }

    static Evaluation combine(const std::string& op, const Evaluation& left, const Evaluation& right) {
        Evaluation result;
        result.constant = left.constant && right.constant;
        result.forward = left.forward || right.forward;
        result.unknown = left.unknown.empty() ? right.unknown : left.unknown;
        result.forwardName = left.forwardName.empty() ? right.forwardName : left.forwardName;
        if (!left.value || !right.value) return result;
        std::uint32_t a = *left.value;
        std::uint32_t b = *right.value;
        std::uint32_t v = 0;
        if (op == "+") v = a + b;
        else if (op == "-") v = a - b;
        else if (op == "*") v = a * b;
        else if (op == "/" || op == "MOD") {
            if (b == 0) throw Refusal("division by zero");
            v = op == "/" ? a / b : a % b;
        } else if (op == "AND") v = a & b;
        else if (op == "OR") v = a | b;
        else if (op == "XOR") v = a ^ b;
        else if (op == "SHL") v = b > 15 ? 0 : a << b;
        else if (op == "SHR") v = b > 15 ? 0 : a >> b;
        else if (op == "EQ") v = a == b ? 0xFFFF : 0;
        else if (op == "NE") v = a != b ? 0xFFFF : 0;
        else if (op == "LT") v = a < b ? 0xFFFF : 0;
        else if (op == "LE") v = a <= b ? 0xFFFF : 0;
        else if (op == "GT") v = a > b ? 0xFFFF : 0;
        else if (op == "GE") v = a >= b ? 0xFFFF : 0;
        result.value = static_cast<std::uint16_t>(v & 0xFFFF);
        return result;
    }

    std::uint16_t knownValue(const Node& node, std::uint16_t here) const {
        Evaluation e = evaluate(node, here);
        if (!e.value) throw Refusal("'" + e.unknown + "' is not defined");
        return *e.value;
    }

    // A value that must be known where it stands, as the location counter
    // and conditions are: as85's first pass would not know it either.
    std::uint16_t valueHere(const Node& node, std::uint16_t here, const char* what) const {
        Evaluation e = evaluate(node, here);
        if (!e.value || e.forward) {
            throw Refusal(std::string(what) + " uses '" + (e.unknown.empty() ? e.forwardName : e.unknown) +
                          "' before it is defined");
        }
        return *e.value;
    }

    // --- writing expressions in as85's dialect ---

    std::string nameFor(const std::string& written) const {
        auto it = renamed_.find(upper(written));
        return it == renamed_.end() ? written : it->second;
    }

    static Text atom(std::string text) { return {std::move(text), 2}; }
    static std::string atLeast(const Text& t, int level) { return t.level >= level ? t.text : "(" + t.text + ")"; }

    Text emit(const Node& node, const Place& place) const {
        switch (node.kind) {
        case Node::Kind::Number:
            switch (node.radix) {
            case 16: return atom(node.text + "H");
            case 8: return atom(node.text + "Q");
            case 2: return atom(node.text + "#");
            default: return atom(node.value < 10 ? std::to_string(node.value) : node.text + ".");
            }
        case Node::Kind::Char:
            if (node.text.size() == 2) return atom(hexNumber(node.value));
            checkCharacter(node.text[0]);
            return atom("'" + node.text + "'");
        case Node::Kind::Symbol:
            return atom(nameFor(node.text));
        case Node::Kind::Here:
            if (place.hereText.empty()) {
                throw Refusal("'$' after the first item of a data list: as85's '.' is the item's own address there");
            }
            return atom(place.hereText);
        case Node::Kind::Paren:
            return atom("(" + emit(*node.left, place).text + ")");
        case Node::Kind::Unary:
            if (node.op == "+") return emit(*node.left, place);
            if (node.op == "-") return {"-" + atLeast(emit(*node.left, place), 1), 0};
            if (node.op == "HIGH") return atom("H(" + emitInner(*node.left, place) + ")");
            if (node.op == "LOW") return atom("L(" + emitInner(*node.left, place) + ")");
            return foldOrRefuse(node, place);
        case Node::Kind::Binary:
            break;
        }
        const std::string& op = node.op;
        if (op == "+" || op == "-") return emitSum(node, place);
        if (op == "*" || op == "/") {
            if (op == "/" && knownValue(*node.right, place.here) == 0) throw Refusal("division by zero");
            return {atLeast(emit(*node.left, place), 1) + op + atLeast(emit(*node.right, place), 2), 1};
        }
        return foldOrRefuse(node, place);
    }

    // sum -> term { (+ | -) term }, written in one walk up its left side with
    // the running value, so that a sum of many terms costs time in
    // proportion to its length. Where as85 would flag the running sum as an
    // overflow, the sum so far is written as its value.
    Text emitSum(const Node& node, const Place& place) const {
        std::vector<const Node*> chain;
        const Node* bottom = &node;
        while (bottom->kind == Node::Kind::Binary && (bottom->op == "+" || bottom->op == "-")) {
            chain.push_back(bottom);
            bottom = bottom->left.get();
        }
        Text text = emit(*bottom, place);
        Evaluation running = evaluate(*bottom, place.here);
        for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
            const Node& term = *(*link)->right;
            const std::string& op = (*link)->op;
            Evaluation right = evaluate(term, place.here);
            bool overflow = running.value && right.value && overflows(*running.value, *right.value, op == "-");
            running = combine(op, running, right);
            if (overflow) {
                text = atom(hexNumber(*running.value));
                continue;
            }
            text.text += op;
            text.text += atLeast(emit(term, place), 1);
            text.level = 0;
        }
        return text;
    }

    // The operand of H( ) or L( ): its own parentheses would be doubled.
    std::string emitInner(const Node& node, const Place& place) const {
        return emit(node.kind == Node::Kind::Paren ? *node.left : node, place).text;
    }

    // as85 flags a sum whose addends are both above 7FFFH and whose 16-bit
    // result is below 7FFFH, a difference as the sum with the two's complement.
    static bool overflows(std::uint16_t a, std::uint16_t b, bool subtract) {
        std::uint32_t addend = subtract ? static_cast<std::uint16_t>(-b) : b;
        std::uint32_t sum = (a + addend) & 0xFFFF;
        return a > 0x7FFF && addend > 0x7FFF && sum < 0x7FFF;
    }

    // An operator as85 lacks: its value when the operands are constants,
    // else a rewrite that is exact for every value, else a refusal.
    Text foldOrRefuse(const Node& node, const Place& place) const {
        Evaluation e = evaluate(node, place.here);
        if (e.value && e.constant) return atom(hexNumber(*e.value));
        const std::string& op = node.op;
        if (node.kind == Node::Kind::Binary) {
            auto constantOf = [&](const Node& side) -> std::optional<std::uint16_t> {
                Evaluation s = evaluate(side, place.here);
                if (s.value && s.constant) return s.value;
                return std::nullopt;
            };
            std::optional<std::uint16_t> right = constantOf(*node.right);
            std::optional<std::uint16_t> left = constantOf(*node.left);
            if (op == "AND" && (right == 0xFF || left == 0xFF)) {
                return atom("L(" + emitInner(right == 0xFF ? *node.left : *node.right, place) + ")");
            }
            if (op == "AND" && (right == 0xFF00 || left == 0xFF00)) {
                return {"H(" + emitInner(right == 0xFF00 ? *node.left : *node.right, place) + ")*100H", 1};
            }
            if (op == "MOD" && right == 0x100) return atom("L(" + emitInner(*node.left, place) + ")");
            if ((op == "SHR" || op == "SHL") && right) {
                if (*right == 0) return emit(*node.left, place);
                if (*right > 15) return atom("0");
                if (op == "SHR" && *right == 8) return atom("H(" + emitInner(*node.left, place) + ")");
                std::string factor = hexNumber(1u << *right);
                return {atLeast(emit(*node.left, place), 1) + (op == "SHR" ? "/" : "*") + factor, 1};
            }
        }
        std::string name = e.unknown;
        if (name.empty()) name = firstVariable(node);
        throw Refusal("'" + op + "' has no exact equivalent here: " +
                      (name.empty() ? std::string("an operand is not a constant") : "'" + name + "' is not a constant"));
    }

    std::string firstVariable(const Node& node) const {
        if (node.kind == Node::Kind::Here) return "$";
        if (node.kind == Node::Kind::Symbol) {
            auto it = symbols_.find(upper(node.text));
            if (it == symbols_.end() || it->second.kind == SymbolKind::Label || !it->second.constant) return node.text;
            return "";
        }
        for (const Node* kid : {node.left.get(), node.right.get()}) {
            if (kid == nullptr) continue;
            std::string name = firstVariable(*kid);
            if (!name.empty()) return name;
        }
        return "";
    }

    // A byte operand: the source's assemblers take -256 to 255.
    std::string emitByte(const Node& node, const Place& place) const {
        std::uint16_t value = knownValue(node, place.here);
        Text text = emit(node, place);
        if (value <= 0xFF) return text.text;
        if (value >= 0xFF00) return "L(" + text.text + ")";
        throw Refusal("the value " + hexNumber(value) + " does not fit in a byte");
    }

    std::string emitWord(const Node& node, const Place& place) const {
        knownValue(node, place.here);
        return emit(node, place).text;
    }

    // --- statements ---

    struct Statement {
        const Token* label = nullptr;
        std::size_t labelColons = 0;  // 0 when written without a colon
        std::size_t colonEnd = 0;     // end of the last colon
        std::size_t op = 0;           // index of the mnemonic or directive; == tokens.size() when none
        std::string opName;           // upper case
        std::vector<std::pair<std::size_t, std::size_t>> operands;  // token ranges between commas
    };

    Statement parseStatement(const std::vector<Token>& tokens) const {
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
        s.op = i;
        if (i == tokens.size()) return s;
        if (isPunct(i, '=') && dialect_ == Dialect::M80) {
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
        return s;
    }

    void checkNewName(const Token& name) const {
        std::string key = upper(name.text);
        static const std::set<std::string, std::less<>> Reserved = {"A", "B", "C", "D", "E", "H", "L", "M", "SP", "PSW"};
        bool keyword = isKeyword(key, dialect_) && directiveOf(key, dialect_) != Directive::Listing;
        if (Reserved.count(key) != 0 || keyword) throw Refusal("'" + name.text + "' is a reserved word");
    }

    void define(const Token& name, SymbolKind kind, std::optional<std::uint16_t> value, bool constant) {
        checkNewName(name);
        std::string key = upper(name.text);
        auto [it, fresh] = symbols_.try_emplace(key);
        Symbol& symbol = it->second;
        bool again = definedThisPass_.count(key) != 0;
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

    std::string convertLine(std::string_view line) {
        std::string text(line);
        if (ended_) return text;
        if (collecting_) return collectLine(text);
        bool skipping = !conditions_.empty() && !conditions_.back().taking;
        if (!skipping) {
            if (std::optional<std::string> made = macroLine(text)) return *made;
        }
        if (dialect_ == Dialect::Intel && !line.empty() && line[0] == '$') {
            // A control line of the Intel assembler: listing options, or an include.
            if (upper(line).rfind("$INC", 0) == 0 && !skipping) throw Refusal(refusalFor("INCLUDE"));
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
        Directive directive = s.opName.empty() ? Directive::None : directiveOf(s.opName, dialect_);
        if (directive == Directive::If || directive == Directive::IfFalse || directive == Directive::Else ||
            directive == Directive::Endif) {
            conditional(directive, tokens.tokens, s);
            if (s.label != nullptr) throw Refusal("a label on a conditional directive");
            return ";" + text;
        }
        if (skipping) return ";" + text;

        std::vector<Replacement> replacements;
        const auto& t = tokens.tokens;
        auto operandSpan = [&](std::size_t index) {
            return std::pair{t[s.operands[index].first].begin, t[s.operands[index].second - 1].end};
        };
        auto parseOperand = [&](std::size_t index) {
            auto [first, last] = s.operands[index];
            return parseExpression(t, first, last);
        };
        auto wantOperands = [&](std::size_t count) {
            if (s.operands.size() != count) {
                throw Refusal(s.opName + " takes " + std::to_string(count) + " operand" + (count == 1 ? "" : "s"));
            }
            for (auto [first, last] : s.operands)
                if (first == last) throw Refusal("an empty operand");
        };
        auto replaceOperand = [&](std::size_t index, std::string with) {
            auto [begin, end] = operandSpan(index);
            replacements.push_back({begin, end, std::move(with)});
        };
        auto writeLabel = [&](bool asLabel) {
            if (s.label == nullptr) return;
            std::string name = nameFor(s.label->text);
            if (asLabel && s.labelColons == 0) name += ":";
            replacements.push_back({s.label->begin, s.label->end, name});
            if (s.labelColons > 0) {
                std::size_t colonsBegin = t[1].begin;
                replacements.push_back({colonsBegin, s.colonEnd, asLabel ? ":" : ""});
            }
        };
        const Token* opToken = s.op < t.size() ? &t[s.op] : nullptr;
        std::size_t statementEnd = t.empty() ? 0 : t.back().end;
        Place place{address_, ""};

        switch (directive) {
        case Directive::Equ:
        case Directive::Set: {
            if (s.label == nullptr) throw Refusal(s.opName + " needs a name");
            wantOperands(1);
            auto node = parseOperand(0);
            Evaluation e = evaluate(*node, address_);
            SymbolKind kind = directive == Directive::Equ ? SymbolKind::Equate : SymbolKind::Variable;
            // The operand is written before the name takes its new value:
            // V SET V SHL 1 folds with the value V had above this line.
            std::string value;
            try {
                if (writing_) {
                    place.hereText = ".";
                    if (e.forward && e.value) {
                        // as85's first pass would give the name a value from names not yet known.
                        value = hexNumber(*e.value);
                    } else {
                        value = emitWord(*node, place);
                    }
                }
            } catch (const Refusal&) {
                define(*s.label, kind, e.value, e.constant && !e.forward);
                throw;
            }
            define(*s.label, kind, e.value, e.constant && !e.forward);
            if (writing_) {
                writeLabel(false);
                replacements.push_back({opToken->begin, opToken->end, "="});
                replaceOperand(0, value);
            }
            break;
        }
        case Directive::Org: {
            if (s.label != nullptr) throw Refusal("a label on ORG");
            wantOperands(1);
            auto node = parseOperand(0);
            std::uint16_t value = valueHere(*node, address_, "ORG");
            if (writing_) {
                place.hereText = ".";
                replacements.push_back({opToken->begin, statementEnd, ". = " + emitWord(*node, place)});
            }
            address_ = value;
            break;
        }
        case Directive::Ds: {
            if (s.label != nullptr) define(*s.label, SymbolKind::Label, address_, false);
            if (s.operands.size() == 2 && dialect_ == Dialect::M80) {
                address_ = static_cast<std::uint16_t>(address_ + filled(t, s, replacements));
                writeLabel(true);
                break;
            }
            wantOperands(1);
            auto node = parseOperand(0);
            std::uint16_t size = valueHere(*node, address_, "DS");
            checkRoom(size);
            if (writing_) {
                place.hereText = ".";
                writeLabel(true);
                // Only DS 8000H at 8000H ends exactly at the top and still draws as85's overflow letter.
                std::string to = overflows(address_, size, false) ? "0" : ". + " + atLeast(emit(*node, place), 1);
                replacements.push_back({opToken->begin, statementEnd, ". = " + to});
            }
            address_ = static_cast<std::uint16_t>(address_ + size);
            break;
        }
        case Directive::Db:
            if (s.label != nullptr) define(*s.label, SymbolKind::Label, address_, false);
            writeLabel(true);
            address_ = static_cast<std::uint16_t>(address_ + data(t, s, 1, replacements));
            break;
        case Directive::Dw:
            if (s.label != nullptr) define(*s.label, SymbolKind::Label, address_, false);
            writeLabel(true);
            address_ = static_cast<std::uint16_t>(address_ + data(t, s, 2, replacements));
            break;
        case Directive::End:
            if (s.label != nullptr) define(*s.label, SymbolKind::Label, address_, false);
            if (s.operands.size() > 1) throw Refusal("END takes at most one operand");
            writeLabel(true);
            replacements.push_back({opToken->begin, opToken->end, ".END"});
            if (s.operands.size() == 1 && writing_) {
                place.hereText = ".";
                replaceOperand(0, emitWord(*parseOperand(0), place));
            }
            ended_ = true;
            break;
        case Directive::Listing:
            if (s.label != nullptr) throw Refusal("a label on " + s.opName);
            return ";" + text;
        case Directive::Macro:
            throw Refusal(s.opName + " does not stand where a macro's words stand");
        case Directive::Refused:
            // Its label still counts, so that its uses are not refused as well.
            if (s.label != nullptr && s.opName != "MACRO") define(*s.label, SymbolKind::Label, address_, false);
            throw Refusal(refusalFor(s.opName));
        case Directive::If:
        case Directive::IfFalse:
        case Directive::Else:
        case Directive::Endif:
            break;
        case Directive::None:
            if (s.label != nullptr) define(*s.label, SymbolKind::Label, address_, false);
            writeLabel(true);
            if (opToken != nullptr) address_ = static_cast<std::uint16_t>(address_ + instruction(t, s, replacements));
            break;
        }
        std::sort(replacements.begin(), replacements.end(),
                  [](const Replacement& a, const Replacement& b) { return a.begin > b.begin; });
        for (const Replacement& r : replacements) text.replace(r.begin, r.end - r.begin, r.text);
        return text;
    }

    // Storage that would run past FFFFH wraps the location counter round to
    // 0, which no source means; storage up to the very top is fine.
    void checkRoom(std::uint16_t size) const {
        if (address_ + std::uint32_t{size} > 0x10000) {
            throw Refusal("DS " + hexNumber(size) + " at " + hexNumber(address_) + " runs past FFFFH");
        }
    }

    // M80's DS n,fill places n bytes of fill: the same list of bytes here.
    std::uint16_t filled(const std::vector<Token>& t, const Statement& s, std::vector<Replacement>& replacements) {
        for (auto [first, last] : s.operands)
            if (first == last) throw Refusal("an empty operand");
        auto count = parseExpression(t, s.operands[0].first, s.operands[0].second);
        std::uint16_t n = valueHere(*count, address_, "DS");
        if (n == 0) throw Refusal("DS 0 with a fill byte places nothing");
        checkRoom(n);
        if (writing_) {
            auto fill = parseExpression(t, s.operands[1].first, s.operands[1].second);
            std::string byte = emitByte(*fill, Place{address_, ""});
            std::string list = byte;
            for (std::uint16_t i = 1; i < n && list.size() <= MaxLineLength; ++i) list += "," + byte;
            const Token& opToken = t[s.op];
            replacements.push_back({opToken.begin, opToken.end, ".BYTE"});
            replacements.push_back({t[s.operands[0].first].begin, t.back().end, list});
        }
        return n;
    }

    // DB (unit 1) or DW (unit 2): returns the number of bytes.
    std::uint16_t data(const std::vector<Token>& t, const Statement& s, int unit, std::vector<Replacement>& replacements) {
        if (s.operands.empty()) throw Refusal(s.opName + " needs at least one item");
        std::uint32_t bytes = 0;
        const Token& opToken = t[s.op];
        bool onlyText = unit == 1 && s.operands.size() == 1 && s.operands[0].second - s.operands[0].first == 1 &&
                        t[s.operands[0].first].kind == TokenKind::String && t[s.operands[0].first].text.size() > 1;
        if (onlyText) {
            const std::string& chars = t[s.operands[0].first].text;
            for (char c : chars) checkCharacter(c);
            // Any character but a blank can close an .ASCII text: take one the text lacks.
            constexpr std::string_view Delimiters = "/\"|!#%&*+-:=?@^~'";
            std::size_t choice = Delimiters.find_first_not_of(chars);
            if (choice == std::string_view::npos) throw Refusal("no delimiter for .ASCII is free in this text");
            char d = Delimiters[choice];
            replacements.push_back({opToken.begin, opToken.end, ".ASCII"});
            replacements.push_back({t[s.operands[0].first].begin, t[s.operands[0].first].end, d + chars + d});
            return static_cast<std::uint16_t>(chars.size());
        }
        replacements.push_back({opToken.begin, opToken.end, unit == 1 ? ".BYTE" : ".WORD"});
        for (auto [first, last] : s.operands) {
            if (first == last) throw Refusal("an empty item in " + s.opName);
            Place place{address_, bytes == 0 ? "." : ""};
            const Token& item = t[first];
            if (unit == 1 && last - first == 1 && item.kind == TokenKind::String) {
                if (item.text.empty()) throw Refusal("an empty string in " + s.opName);
                std::string chars;
                for (char c : item.text) {
                    checkCharacter(c);
                    if (!chars.empty()) chars += ",";
                    chars += std::string("'") + c + "'";
                }
                replacements.push_back({item.begin, item.end, chars});
                bytes += static_cast<std::uint32_t>(item.text.size());
                continue;
            }
            auto node = parseExpression(t, first, last);
            if (writing_) {
                std::string value = unit == 1 ? emitByte(*node, place) : emitWord(*node, place);
                replacements.push_back({item.begin, t[last - 1].end, value});
            }
            bytes += static_cast<std::uint32_t>(unit);
        }
        return static_cast<std::uint16_t>(bytes);
    }

    std::string registerOperand(const std::vector<Token>& t, std::pair<std::size_t, std::size_t> range) const {
        auto [first, last] = range;
        if (last - first == 1 && t[first].kind == TokenKind::Name) {
            std::string name = upper(t[first].text);
            if (name.size() == 1 && RegisterNames.find(name[0]) != std::string_view::npos) return t[first].text;
        }
        auto node = parseExpression(t, first, last);
        Evaluation e = evaluate(*node, address_);
        if (!e.value || !e.constant || *e.value > 7) throw Refusal("'" + std::string(t[first].text) + "' is not a register");
        return std::string(1, RegisterNames[*e.value]);
    }

    std::string pairOperand(const std::vector<Token>& t, std::pair<std::size_t, std::size_t> range, Form form) const {
        auto [first, last] = range;
        // Intel's pair names, and the values they have in expressions.
        struct PairName {
            const char* intel;
            int code;
            const char* here;
        };
        constexpr PairName Pairs[] = {{"B", 0, "BC"}, {"D", 2, "DE"}, {"H", 4, "HL"}, {"SP", 6, "SP"}, {"PSW", 6, "AF"}};
        std::optional<int> code;
        bool psw = false;
        std::string written;
        if (last - first == 1 && t[first].kind == TokenKind::Name) {
            written = t[first].text;
            std::string name = upper(written);
            for (const PairName& pair : Pairs) {
                if (name == pair.intel) {
                    code = pair.code;
                    psw = name == "PSW";
                }
            }
        }
        if (!code) {
            auto node = parseExpression(t, first, last);
            Evaluation e = evaluate(*node, address_);
            if (e.value && e.constant && *e.value <= 6 && *e.value % 2 == 0) code = *e.value;
            psw = form == Form::RpStack;
        }
        if (!code) throw Refusal("'" + t[first].text + "' is not a register pair");
        bool allowed = form == Form::RpIndex ? *code <= 2 : form == Form::RpStack ? (*code != 6 || psw) : !psw;
        if (!allowed) throw Refusal("this instruction does not take the pair '" + t[first].text + "'");
        std::string here;
        for (const PairName& pair : Pairs)
            if (pair.code == *code && (pair.code != 6 || (std::string_view(pair.here) == "AF") == psw)) here = pair.here;
        bool lowerCase = !written.empty() && std::islower(static_cast<unsigned char>(written[0])) != 0;
        if (lowerCase) {
            for (char& c : here) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return here;
    }

    int instruction(const std::vector<Token>& t, const Statement& s, std::vector<Replacement>& replacements) {
        const Instruction& in = *findInstruction(s.opName);
        auto span = [&](std::size_t index) {
            return std::pair{t[s.operands[index].first].begin, t[s.operands[index].second - 1].end};
        };
        auto replace = [&](std::size_t index, std::string with) {
            auto [begin, end] = span(index);
            replacements.push_back({begin, end, std::move(with)});
        };
        std::size_t wanted = 0;
        switch (in.form) {
        case Form::None: wanted = 0; break;
        case Form::RR:
        case Form::RN:
        case Form::RpWord: wanted = 2; break;
        default: wanted = 1; break;
        }
        if (s.operands.size() != wanted) {
            throw Refusal(s.opName + " takes " + std::to_string(wanted) + " operand" + (wanted == 1 ? "" : "s"));
        }
        for (auto [first, last] : s.operands)
            if (first == last) throw Refusal("an empty operand");
        if (!writing_) return in.size;
        // Within an instruction, as85's '.' has already moved past the opcode.
        Place place{address_, in.form == Form::Restart ? "." : "(.-1)"};
        auto expression = [&](std::size_t index) {
            return parseExpression(t, s.operands[index].first, s.operands[index].second);
        };
        switch (in.form) {
        case Form::None: break;
        case Form::R: replace(0, registerOperand(t, s.operands[0])); break;
        case Form::RR: {
            std::string to = registerOperand(t, s.operands[0]);
            std::string from = registerOperand(t, s.operands[1]);
            if (upper(to) == "M" && upper(from) == "M") throw Refusal("MOV M,M is the code of HLT");
            replace(0, to);
            replace(1, from);
            break;
        }
        case Form::RN:
            replace(0, registerOperand(t, s.operands[0]));
            replace(1, emitByte(*expression(1), place));
            break;
        case Form::N: replace(0, emitByte(*expression(0), place)); break;
        case Form::NN: replace(0, emitWord(*expression(0), place)); break;
        case Form::RpAll:
        case Form::RpStack:
        case Form::RpIndex: replace(0, pairOperand(t, s.operands[0], in.form)); break;
        case Form::RpWord:
            replace(0, pairOperand(t, s.operands[0], Form::RpAll));
            replace(1, emitWord(*expression(1), place));
            break;
        case Form::Restart: {
            auto node = expression(0);
            if (knownValue(*node, address_) > 7) throw Refusal("RST takes 0 to 7");
            replace(0, emit(*node, place).text);
            break;
        }
        }
        return in.size;
    }

    void conditional(Directive directive, const std::vector<Token>& t, const Statement& s) {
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
        if (directive == Directive::Else) {
            if (c.seenElse) throw Refusal("a second ELSE");
            c.seenElse = true;
            c.taking = c.parentTaking && !c.value;
        } else {
            conditions_.pop_back();
        }
    }

    bool condition(const std::vector<Token>& t, const Statement& s) const {
        if (s.operands.size() != 1 || s.operands[0].first == s.operands[0].second) {
            throw Refusal("IF takes one operand");
        }
        auto node = parseExpression(t, s.operands[0].first, s.operands[0].second);
        std::uint16_t value = valueHere(*node, address_, "the condition");
        // Assemblers of this family agree on 0 (false) and on values with
        // bit 0 set (true, as NOT 0 and EQ give 0FFFFH); not on the rest.
        if (value != 0 && (value & 1) == 0) {
            throw Refusal("the condition's value " + hexNumber(value) + " is true for some of these assemblers, false for others");
        }
        return (value & 1) != 0;
    }

    // --- names ---

    // Names as85 reads otherwise: its pair names, and characters it does not
    // take in a name. The new names have a '$', which no source name here has.
    void chooseNames() {
        static const std::set<std::string, std::less<>> PairNames = {"BC", "DE", "HL", "AF"};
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

    bool taken(const std::string& name) const {
        return std::any_of(renamed_.begin(), renamed_.end(), [&](const auto& entry) { return entry.second == name; });
    }

    // The mapping goes on the first line, as a comment, so that every line
    // keeps its number.
    void noteRenames() {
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
};

}  // namespace

Conversion convert(std::string_view source, Dialect dialect) {
    return Converter(source, dialect).run();
}

}  // namespace as85conv
