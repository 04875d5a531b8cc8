// The converter's state and its stages, shared by the files that hold them:
// convert.cpp runs the passes and reads statements; macros.cpp reads lines
// and expands macros; expressions.cpp evaluates operands and writes them in
// as85's expression language; directives.cpp converts each directive through
// a table keyed by directive; instructions.cpp converts instructions and
// their registers; names.cpp keeps the symbols and renames the names as85
// reads otherwise; writing.cpp puts the rewritten spans into the line and
// makes the converted text.
//
// The design is one converter object over the state of one conversion. Every
// pass runs the same statements in the same way: the learning passes keep
// the symbols and throw the text away, the last one keeps the text and the
// refusals. Statements therefore take their effect (a definition, the
// location counter) before they write, so that a line refused while writing
// still counts the same in every pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "as85conv/convert.h"
#include "as85conv/intel_syntax.h"
#include "as85conv/macros.h"

namespace as85conv::detail {

// as85 cuts a longer line there and reads the rest as a line of its own.
constexpr std::size_t MaxLineLength = 1024;
// Calls within calls, and the lines all expansions of one pass may make.
constexpr std::size_t MaxMacroNesting = 32;
constexpr std::size_t MaxGeneratedLines = 100000;

// IfText: MACRO-80's conditions on the text of arguments (IFB, IFNB, IFIDN, IFDIF).
enum class Directive { None, Org, Equ, Set, Db, Dw, Ds, End, If, IfFalse, IfText, ElseIf, Else, Endif, Listing, Macro, Refused };

Directive directiveOf(const std::string& op, Dialect dialect);
bool isKeyword(const std::string& op, Dialect dialect);
const char* refusalFor(const std::string& op, Dialect dialect);
bool isMacroWord(const std::string& word);
bool isTextCondition(const std::string& word);

// Operand forms: r a register, n a byte, nn a word, rp a register pair of the
// set the instruction takes.
enum class Form { None, R, RR, RN, N, NN, RpAll, RpStack, RpIndex, RpWord, Restart };

struct Instruction {
    const char* mnemonic;
    Form form;
    int size;
};

const Instruction* findInstruction(const std::string& op);
// The code of an instruction that takes no operands, such as DI (0F3H).
std::optional<std::uint8_t> codeWithoutOperands(const std::string& op);

// Predefined: a name the source's assembler knows before the source begins
// (TRUE and FALSE in AS), written here as its value.
enum class SymbolKind { Label, Equate, Variable, Predefined };

struct Symbol {
    SymbolKind kind = SymbolKind::Label;
    std::int64_t value = 0;  // wider than 16 bits only in the AS dialect
    bool known = false;
    bool constant = false;  // an equate or variable made of numbers only
    std::size_t line = 0;   // of its first definition
};

struct Evaluation {
    std::optional<std::int64_t> value;   // empty when a name has no value yet; 0 to 0FFFFH but in AS
    bool constant = true;                // numbers and constant equates only
    bool forward = false;                // uses a name defined further down
    std::string unknown;                 // the first name without a value
    std::string forwardName;             // the first name defined further down
    bool wrapped = false;                // a sum, product or left shift passed FFFFH in 16 bits
};

// An expression written in as85's language, with how tightly it binds.
struct Text {
    std::string text;
    int level = 2;  // 0 a sum or signed term, 1 a product, 2 a primary
};

Text atom(std::string text);
// What follows a line a macro or a repeated block made: its source line and where it was made.
std::string originComment(const SourceLine& line);
// The text, in parentheses unless it binds at least as tightly as `level`.
std::string atLeast(const Text& t, int level);
std::string hexNumber(std::uint32_t value);
// A value as the 16 bits as85 computes with.
std::uint16_t low16(std::int64_t value);

// What `$` becomes where it stands: as85's `.` is the address of the
// instruction plus one in an instruction's operand, the address of the
// statement in an assignment, and the item's own address in data.
struct Place {
    std::uint16_t here = 0;  // the statement's address
    std::string hereText;    // empty where `$` cannot be written exactly
};

struct Statement {
    const Token* label = nullptr;
    std::size_t labelColons = 0;  // 0 when written without a colon
    std::size_t colonEnd = 0;     // end of the last colon
    std::size_t op = 0;           // index of the mnemonic or directive; == tokens.size() when none
    std::string opName;           // upper case
    std::vector<std::pair<std::size_t, std::size_t>> operands;  // token ranges between commas
};

struct Replacement {
    std::size_t begin;
    std::size_t end;
    std::string text;
};

// One statement being rewritten: its tokens, and the spans that change.
struct Edit {
    const std::vector<Token>& tokens;
    const Statement& statement;
    std::vector<Replacement> replacements;
    bool comment = false;  // the whole line becomes a comment
    std::vector<std::string> following;  // lines written after this one, for the same source line
    Dialect dialect = Dialect::Intel;

    std::pair<std::size_t, std::size_t> operandSpan(std::size_t index) const;
    std::unique_ptr<Node> operand(std::size_t index) const;
    void wantOperands(std::size_t count) const;
    void replaceOperand(std::size_t index, std::string with);
    void replace(const Token& token, std::string with);
};

// A part of a data statement: characters that go into an .ASCII text, or
// an item already written for .BYTE or .WORD.
struct DataPart {
    bool text = false;
    std::string content;
};

// The operation of a line and where it stands, read word by word, with the
// label before it: how macro words and calls are found.
struct MacroHeading {
    std::string op;
    std::size_t opBegin = 0;
    std::size_t opEnd = 0;
    std::string label;  // as written
    std::size_t labelEnd = 0;
};

class Converter {
public:
    Converter(std::string_view source, Dialect dialect);
    Conversion run();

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
        int depth = 1;                                 // ENDMs still to come
        std::vector<SourceLine> body;
        std::size_t line = 0;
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
        bool value;  // a branch has been taken
        bool taking;
        bool seenElse;
        // cppcheck-suppress unusedStructMember -- named when an IF is left open at the end
        std::size_t line;
    };

    Dialect dialect_;
    std::vector<SourceLine> lines_;
    // lines and macros
    std::map<std::string, Macro> macros_;  // by upper-case name
    std::optional<Collecting> collecting_;
    std::vector<Frame> frames_;
    std::size_t generated_ = 0;  // lines the expansions of this pass made
    std::size_t locals_ = 0;     // LOCAL names given out in this pass
    std::map<std::string, std::string> localNames_;  // "??0001" -> the LOCAL name and its number, "LOOP.1"
    SourceLine current_;  // the line being converted
    // names
    std::map<std::string, Symbol> symbols_;  // by upper-case name
    std::set<std::string> definedThisPass_;
    std::map<std::string, std::string> renamed_;  // upper-case name -> name written here
    std::map<std::string, std::string> strings_;  // AS: upper-case name -> the string it stands for
    // the pass
    std::vector<Condition> conditions_;
    std::uint16_t address_ = 0;
    bool ended_ = false;
    std::size_t lineNumber_ = 0;
    // what the last pass writes
    std::vector<Output> output_;
    std::vector<Refused> refused_;
    std::vector<Refused> notes_;  // of the pass that ran last

    // convert.cpp: the passes and statements
    void walk(bool keepText);
    std::string convertLine(std::string_view line);
    Statement parseStatement(const std::vector<Token>& tokens) const;
    Statement parseAsStatement(const std::vector<Token>& tokens) const;
    void readOperation(const std::vector<Token>& tokens, std::size_t i, Statement& s) const;
    void addNote(std::string text);
    void noteBackslashes(const std::vector<Token>& tokens);
    void noteGrouping(const std::vector<Token>& tokens, const Statement& s);
    void conditional(Directive directive, const std::vector<Token>& t, const Statement& s);
    bool condition(const std::vector<Token>& t, const Statement& s) const;
    void textCondition(const std::string& word, std::string_view operands, bool skipping);

    // macros.cpp
    MacroHeading macroHeading(std::string_view text) const;
    unsigned valueOfText(std::string_view text, const char* what) const;
    std::string collectLine(const std::string& text);
    void expandInto(std::vector<SourceLine>& lines, const std::vector<SourceLine>& body,
                    std::map<std::string, std::string> arguments, const std::string& origin);
    void pushFrame(std::vector<SourceLine> lines);
    std::optional<std::string> macroLine(const std::string& text);

    // expressions.cpp
    std::optional<std::uint8_t> instructionValue(const Node& inner) const;
    Evaluation evaluate(const Node& node, std::uint16_t here) const;
    Evaluation combine(const std::string& op, const Evaluation& left, const Evaluation& right) const;
    std::int64_t checkedWide(std::int64_t value) const;
    std::uint16_t word(std::int64_t value) const;
    bool within16(const Node& node, std::uint16_t here) const;
    std::int64_t knownWide(const Node& node, std::uint16_t here) const;
    std::uint16_t knownValue(const Node& node, std::uint16_t here) const;
    std::int64_t wideHere(const Node& node, std::uint16_t here, const char* what) const;
    std::uint16_t valueHere(const Node& node, std::uint16_t here, const char* what) const;
    Text emit(const Node& node, const Place& place) const;
    Text emitSum(const Node& node, const Place& place) const;
    std::string emitInner(const Node& node, const Place& place) const;
    static bool overflows(std::uint16_t a, std::uint16_t b, bool subtract);
    Text foldOrRefuse(const Node& node, const Place& place) const;
    bool namesSymbol(const Node& node) const;
    std::string firstVariable(const Node& node) const;
    std::string emitByte(const Node& node, const Place& place) const;
    std::string emitWord(const Node& node, const Place& place) const;

    // directives.cpp
    void directive(Directive which, Edit& edit);
    void equate(Directive which, Edit& edit);
    void origin(Edit& edit);
    void storage(Edit& edit);
    void filled(Edit& edit);
    void checkRoom(std::uint16_t size) const;
    void data(Edit& edit, int unit);
    void end(Edit& edit);
    void listing(Edit& edit);
    void refusedDirective(Edit& edit);
    void labelHere(const Statement& s);

    // instructions.cpp
    void instruction(Edit& edit);
    std::string registerOperand(const std::vector<Token>& t, std::pair<std::size_t, std::size_t> range) const;
    std::string pairOperand(const std::vector<Token>& t, std::pair<std::size_t, std::size_t> range, Form form) const;

    // names.cpp
    std::string nameFor(const std::string& written) const;
    void checkNewName(const Token& name) const;
    void define(const Token& name, SymbolKind kind, std::optional<std::int64_t> value, bool constant);
    bool sameValues(const std::map<std::string, Symbol>& before) const;
    void chooseNames();
    bool taken(const std::string& name) const;

    // writing.cpp
    void writeLabel(Edit& edit, bool asLabel) const;
    void replaceWord(Edit& edit, const Token& word, std::size_t next, std::string with) const;
    void writeData(Edit& edit, const char* itemDirective, const std::vector<DataPart>& parts) const;
    static std::string applied(std::string text, std::vector<Replacement> replacements);
    static std::string keepCommentColumn(std::string_view line, std::size_t commentStart, std::string out);
    void noteRenames();
    Conversion conversion();
};

}  // namespace as85conv::detail
