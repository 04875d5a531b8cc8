/*
 * Holds the text shown for assembler words: a table of the documented mnemonics with up to three
 * operand forms each, their flags and a summary, and a smaller table of directives.
 * findMnemonicDescription bisects the mnemonic table with an upper-cased key, while
 * findDirectiveDescription scans the directive table. describeWord turns an entry into Markdown,
 * with a table whose bytes and T-states come from OpcodeTable through each form's opcode and whose
 * columns start with the chosen model. Checks at compile time keep the mnemonic table sorted, keep
 * its names within the key length, and keep it consistent with OpcodeTable. missingOn8080 explains
 * mnemonics whose first opcode the 8080 runs as another instruction.
 */
#include "sim/descriptions.h"

#include <algorithm>
#include <cctype>

#include "sim/opcodes.h"

namespace sim {

namespace {

// Flag texts shared by many entries. An entry with its own wording, such as CMC's "CY", uses a
// literal instead.
constexpr const char* All = "Z, S, P, CY, AC";
constexpr const char* None = "none";
constexpr const char* Logical = "Z, S, P; CY and AC cleared";
constexpr const char* And = "Z, S, P; CY cleared; AC set (8080: the OR of bit 3 of the two operands)";
constexpr const char* Step = "Z, S, P, AC (CY unchanged)";

// One written form of a mnemonic: the operand text shown after the name, and one opcode whose
// OpcodeTable row supplies the form's length and T-states for all opcodes of that form.
constexpr OperandForm Form(const char* operands, Byte opcode) { return {operands, opcode}; }
// Fills the unused slots of an entry's three forms. A null operands pointer marks the end:
// formsTable stops at the first one, and the consistency checks skip them.
constexpr OperandForm NoForm{nullptr, 0};

// The 80 mnemonics the 8085's manuals list, sorted by name as the
// assembler's table is. A form stands for the opcodes that share its length
// and T-states.
constexpr std::array<MnemonicDescription, 80> Mnemonics = {{
    {"ACI",  {Form("byte", 0xCE), NoForm, NoForm},                      All,  "Add the byte and the carry to A."},
    {"ADC",  {Form("r", 0x88), Form("M", 0x8E), NoForm},                All,  "Add the register or memory byte and the carry to A."},
    {"ADD",  {Form("r", 0x80), Form("M", 0x86), NoForm},                All,  "Add the register or memory byte to A."},
    {"ADI",  {Form("byte", 0xC6), NoForm, NoForm},                      All,  "Add the byte to A."},
    {"ANA",  {Form("r", 0xA0), Form("M", 0xA6), NoForm},                And,  "AND the register or memory byte into A."},
    {"ANI",  {Form("byte", 0xE6), NoForm, NoForm},                      And,  "AND the byte into A."},
    {"CALL", {Form("address", 0xCD), NoForm, NoForm},                   None, "Push the address of the next instruction and jump to the address."},
    {"CC",   {Form("address", 0xDC), NoForm, NoForm},                   None, "Call the address if CY is set (carry)."},
    {"CM",   {Form("address", 0xFC), NoForm, NoForm},                   None, "Call the address if S is set (minus)."},
    {"CMA",  {Form("", 0x2F), NoForm, NoForm},                          None, "Complement A: every bit inverted."},
    {"CMC",  {Form("", 0x3F), NoForm, NoForm},                          "CY", "Complement the carry flag."},
    {"CMP",  {Form("r", 0xB8), Form("M", 0xBE), NoForm},                All,  "Compare the register or memory byte with A: the flags of A minus it, A unchanged (Z: equal, CY: A is lower)."},
    {"CNC",  {Form("address", 0xD4), NoForm, NoForm},                   None, "Call the address if CY is clear (no carry)."},
    {"CNZ",  {Form("address", 0xC4), NoForm, NoForm},                   None, "Call the address if Z is clear (not zero)."},
    {"CP",   {Form("address", 0xF4), NoForm, NoForm},                   None, "Call the address if S is clear (plus)."},
    {"CPE",  {Form("address", 0xEC), NoForm, NoForm},                   None, "Call the address if P is set (parity even)."},
    {"CPI",  {Form("byte", 0xFE), NoForm, NoForm},                      All,  "Compare the byte with A: the flags of A minus it, A unchanged (Z: equal, CY: A is lower)."},
    {"CPO",  {Form("address", 0xE4), NoForm, NoForm},                   None, "Call the address if P is clear (parity odd)."},
    {"CZ",   {Form("address", 0xCC), NoForm, NoForm},                   None, "Call the address if Z is set (zero)."},
    {"DAA",  {Form("", 0x27), NoForm, NoForm},                          All,  "Decimal adjust A after adding two packed BCD numbers."},
    {"DAD",  {Form("rp", 0x09), NoForm, NoForm},                        "CY", "Add the pair (BC, DE, HL or SP) to HL."},
    {"DCR",  {Form("r", 0x05), Form("M", 0x35), NoForm},                Step, "Decrement the register or memory byte by one."},
    {"DCX",  {Form("rp", 0x0B), NoForm, NoForm},                        None, "Decrement the pair (BC, DE, HL or SP) by one."},
    {"DI",   {Form("", 0xF3), NoForm, NoForm},                          None, "Disable the maskable interrupts."},
    {"EI",   {Form("", 0xFB), NoForm, NoForm},                          None, "Enable the maskable interrupts after the next instruction."},
    {"HLT",  {Form("", 0x76), NoForm, NoForm},                          None, "Halt until an interrupt or a reset."},
    {"IN",   {Form("port", 0xDB), NoForm, NoForm},                      None, "Read the input port into A."},
    {"INR",  {Form("r", 0x04), Form("M", 0x34), NoForm},                Step, "Increment the register or memory byte by one."},
    {"INX",  {Form("rp", 0x03), NoForm, NoForm},                        None, "Increment the pair (BC, DE, HL or SP) by one."},
    {"JC",   {Form("address", 0xDA), NoForm, NoForm},                   None, "Jump to the address if CY is set (carry)."},
    {"JM",   {Form("address", 0xFA), NoForm, NoForm},                   None, "Jump to the address if S is set (minus)."},
    {"JMP",  {Form("address", 0xC3), NoForm, NoForm},                   None, "Jump to the address."},
    {"JNC",  {Form("address", 0xD2), NoForm, NoForm},                   None, "Jump to the address if CY is clear (no carry)."},
    {"JNZ",  {Form("address", 0xC2), NoForm, NoForm},                   None, "Jump to the address if Z is clear (not zero)."},
    {"JP",   {Form("address", 0xF2), NoForm, NoForm},                   None, "Jump to the address if S is clear (plus)."},
    {"JPE",  {Form("address", 0xEA), NoForm, NoForm},                   None, "Jump to the address if P is set (parity even)."},
    {"JPO",  {Form("address", 0xE2), NoForm, NoForm},                   None, "Jump to the address if P is clear (parity odd)."},
    {"JZ",   {Form("address", 0xCA), NoForm, NoForm},                   None, "Jump to the address if Z is set (zero)."},
    {"LDA",  {Form("address", 0x3A), NoForm, NoForm},                   None, "Load A from the address."},
    {"LDAX", {Form("BC", 0x0A), Form("DE", 0x1A), NoForm},              None, "Load A from the byte the pair points to."},
    {"LHLD", {Form("address", 0x2A), NoForm, NoForm},                   None, "Load L from the address and H from the one after it."},
    {"LXI",  {Form("rp,word", 0x01), NoForm, NoForm},                   None, "Load the pair (BC, DE, HL or SP) with the word."},
    {"MOV",  {Form("r,r", 0x40), Form("r,M", 0x46), Form("M,r", 0x70)}, None, "Copy the second operand into the first."},
    {"MVI",  {Form("r,byte", 0x06), Form("M,byte", 0x36), NoForm},      None, "Load the register or memory byte with the byte."},
    {"NOP",  {Form("", 0x00), NoForm, NoForm},                          None, "No operation."},
    {"ORA",  {Form("r", 0xB0), Form("M", 0xB6), NoForm},                Logical, "OR the register or memory byte into A."},
    {"ORI",  {Form("byte", 0xF6), NoForm, NoForm},                      Logical, "OR the byte into A."},
    {"OUT",  {Form("port", 0xD3), NoForm, NoForm},                      None, "Write A to the output port."},
    {"PCHL", {Form("", 0xE9), NoForm, NoForm},                          None, "Jump to the address in HL."},
    {"POP",  {Form("rp", 0xC1), NoForm, NoForm},                        "none; POP AF: all, from the stack", "Pop the pair (BC, DE, HL or AF) from the stack, low byte first."},
    {"PUSH", {Form("rp", 0xC5), NoForm, NoForm},                        None, "Push the pair (BC, DE, HL or AF) onto the stack, high byte first."},
    {"RAL",  {Form("", 0x17), NoForm, NoForm},                          "CY", "Rotate A left through the carry."},
    {"RAR",  {Form("", 0x1F), NoForm, NoForm},                          "CY", "Rotate A right through the carry."},
    {"RC",   {Form("", 0xD8), NoForm, NoForm},                          None, "Return if CY is set (carry)."},
    {"RET",  {Form("", 0xC9), NoForm, NoForm},                          None, "Return: pop the address and jump to it."},
    {"RIM",  {Form("", 0x20), NoForm, NoForm},                          None, "Read the interrupt masks, the pending interrupts and SID into A (8085 only)."},
    {"RLC",  {Form("", 0x07), NoForm, NoForm},                          "CY", "Rotate A left; bit 7 goes to bit 0 and to CY."},
    {"RM",   {Form("", 0xF8), NoForm, NoForm},                          None, "Return if S is set (minus)."},
    {"RNC",  {Form("", 0xD0), NoForm, NoForm},                          None, "Return if CY is clear (no carry)."},
    {"RNZ",  {Form("", 0xC0), NoForm, NoForm},                          None, "Return if Z is clear (not zero)."},
    {"RP",   {Form("", 0xF0), NoForm, NoForm},                          None, "Return if S is clear (plus)."},
    {"RPE",  {Form("", 0xE8), NoForm, NoForm},                          None, "Return if P is set (parity even)."},
    {"RPO",  {Form("", 0xE0), NoForm, NoForm},                          None, "Return if P is clear (parity odd)."},
    {"RRC",  {Form("", 0x0F), NoForm, NoForm},                          "CY", "Rotate A right; bit 0 goes to bit 7 and to CY."},
    {"RST",  {Form("0-7", 0xC7), NoForm, NoForm},                       None, "Call the restart address: the number times 8."},
    {"RZ",   {Form("", 0xC8), NoForm, NoForm},                          None, "Return if Z is set (zero)."},
    {"SBB",  {Form("r", 0x98), Form("M", 0x9E), NoForm},                All,  "Subtract the register or memory byte and the borrow (CY) from A."},
    {"SBI",  {Form("byte", 0xDE), NoForm, NoForm},                      All,  "Subtract the byte and the borrow (CY) from A."},
    {"SHLD", {Form("address", 0x22), NoForm, NoForm},                   None, "Store L at the address and H at the one after it."},
    {"SIM",  {Form("", 0x30), NoForm, NoForm},                          None, "Set the interrupt masks and SOD from A (8085 only)."},
    {"SPHL", {Form("", 0xF9), NoForm, NoForm},                          None, "Load SP from HL."},
    {"STA",  {Form("address", 0x32), NoForm, NoForm},                   None, "Store A at the address."},
    {"STAX", {Form("BC", 0x02), Form("DE", 0x12), NoForm},              None, "Store A at the byte the pair points to."},
    {"STC",  {Form("", 0x37), NoForm, NoForm},                          "CY (set)", "Set the carry flag."},
    {"SUB",  {Form("r", 0x90), Form("M", 0x96), NoForm},                All,  "Subtract the register or memory byte from A."},
    {"SUI",  {Form("byte", 0xD6), NoForm, NoForm},                      All,  "Subtract the byte from A."},
    {"XCHG", {Form("", 0xEB), NoForm, NoForm},                          None, "Exchange DE and HL."},
    {"XRA",  {Form("r", 0xA8), Form("M", 0xAE), NoForm},                Logical, "Exclusive-OR the register or memory byte into A."},
    {"XRI",  {Form("byte", 0xEE), NoForm, NoForm},                      Logical, "Exclusive-OR the byte into A."},
    {"XTHL", {Form("", 0xE3), NoForm, NoForm},                          None, "Exchange HL with the word on top of the stack."},
}};

// The directives are found by a linear scan, so their order is free. Each name must begin with
// '.', because findDirectiveDescription refuses any other word before it looks.
constexpr std::array<DirectiveDescription, 8> Directives = {{
    {".ABS",   "",                      "Assemble into the absolute section, from where its counter stopped."},
    {".ASCII", "/text/",                "The characters between two equal delimiters, a byte each."},
    {".BYTE",  "expr, ...",             "A byte for each expression (a line that starts with an expression is one too)."},
    {".END",   "[start]",               "The end of the source, with the address the program starts at; later lines are not read."},
    {".GLOBL", "name, ...",             "Declare the names external: defined in another module when not here."},
    {".PAGE",  "",                      "Move the location counter up to the next multiple of 100H."},
    {".REL",   "",                      "Assemble into the relocatable section, from where its counter stopped."},
    {".WORD",  "expr, ...",             "A word for each expression, low byte first."},
}};

// Compares two NUL-terminated strings in a form that can be evaluated at compile time, so the
// static_assert below can use it. It returns true only when both strings end at the same place.
constexpr bool sameText(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// Two opcode rows cost alike when their length and both models' not-taken and taken T-states all
// match. One form row then shows both of them correctly.
constexpr bool costsAlike(const OpcodeRow& a, const OpcodeRow& b) {
    return a.length == b.length && a.states8085 == b.states8085 && a.taken8085 == b.taken8085 &&
           a.states8080 == b.states8080 && a.taken8080 == b.taken8080;
}

// Each form's opcode is an opcode of its mnemonic; every documented opcode
// has its row's costs among its mnemonic's forms, and its mnemonic has an
// entry.
constexpr bool formsCoverTheOpcodeTable() {
    // First rule: a real form's opcode must belong to its own mnemonic. For example, MOV's "M,r"
    // form is refused if OpcodeTable[0x70] names another mnemonic.
    for (const MnemonicDescription& entry : Mnemonics) {
        if (std::any_of(entry.forms.begin(), entry.forms.end(), [&](const OperandForm& form) {
                return form.operands != nullptr && !sameText(OpcodeTable[form.opcode].mnemonic, entry.mnemonic);
            }))
            return false;
    }
    // Second rule: every documented row must match some form of its mnemonic in costsAlike. A row
    // with costs that no form shows, or a mnemonic with no entry, makes the check fail.
    for (const OpcodeRow& row : OpcodeTable) {
        // Undocumented rows are left out, so they need neither an entry nor a form.
        if (row.documentation == Undoc) continue;
        bool covered = false;
        for (const MnemonicDescription& entry : Mnemonics) {
            if (!sameText(entry.mnemonic, row.mnemonic)) continue;
            for (const OperandForm& form : entry.forms) {
                // Stays true once any form of the mnemonic has matched; all entries with the row's
                // mnemonic are searched.
                covered = covered || (form.operands != nullptr && costsAlike(OpcodeTable[form.opcode], row));
            }
        }
        if (!covered) return false;
    }
    return true;
}
// Any change to either table that breaks these rules stops the build, rather than showing wrong
// sizes or timings.
static_assert(formsCoverTheOpcodeTable(), "every documented opcode's costs are shown by a form of its mnemonic");

// The key buffer in findMnemonicDescription holds this many letters plus a NUL, and names longer
// than this are refused before the buffer is filled.
constexpr std::size_t LongestMnemonic = 4;

constexpr bool sortedAndShort() {
    for (std::size_t i = 0; i < Mnemonics.size(); ++i) {
        if (std::string_view(Mnemonics[i].mnemonic).size() > LongestMnemonic) return false;
        // Each name must be strictly greater than the one before it, so a duplicate fails as well
        // as a misplaced name. lower_bound relies on this order.
        if (i > 0 && !(std::string_view(Mnemonics[i - 1].mnemonic) < std::string_view(Mnemonics[i].mnemonic))) return false;
    }
    return true;
}
static_assert(sortedAndShort(), "the lookup bisects the mnemonics by name, in a key of LongestMnemonic letters");

// Converts each character through unsigned char so that a byte above 7FH does not reach toupper as
// a negative value.
std::string upper(std::string_view word) {
    std::string result(word);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

// For example, statesText(9, 18) gives "9/18" and statesText(4, 4) gives "4".
std::string statesText(Byte notTaken, Byte taken) {
    if (notTaken == taken) return std::to_string(notTaken);
    return std::to_string(notTaken) + "/" + std::to_string(taken);
}

// The 8080 runs a hole of its opcode map as the documented instruction it
// differs from in one bit.
bool holeOf8080(Byte opcode) { return twin8080(opcode) != opcode; }

// Builds a Markdown table with one row per form, ending at the first NoForm. The column of the
// model given as first comes before the other in the header and in every row.
std::string formsTable(const MnemonicDescription& entry, Model first) {
    const bool i8080First = first == Model::I8080;
    std::string table = i8080First ? "| Form | Bytes | 8080 T-states | 8085 T-states |\n|---|---|---|---|\n"
                                   : "| Form | Bytes | 8085 T-states | 8080 T-states |\n|---|---|---|---|\n";
    bool conditional = false;
    for (const OperandForm& form : entry.forms) {
        if (form.operands == nullptr) break;
        const OpcodeRow& row = OpcodeTable[form.opcode];
        // Set when any form's T-states differ between taken and not taken on either model; it adds
        // the note that explains the "a/b" cells.
        conditional = conditional || row.states8085 != row.taken8085 || row.states8080 != row.taken8080;
        std::string written = entry.mnemonic;
        // A form with no operands is written as the bare mnemonic, such as `NOP`.
        if (*form.operands != '\0') written += std::string(" ") + form.operands;
        const std::string on8085 = statesText(row.states8085, row.taken8085);
        // For an opcode the 8080 runs as a different instruction, the 8080 cell names that
        // instruction, taken from the row of twin8080(opcode), instead of giving T-states.
        const std::string on8080 = holeOf8080(form.opcode)
                                       ? std::string("none (runs as ") + OpcodeTable[twin8080(form.opcode)].mnemonic + ")"
                                       : statesText(row.states8080, row.taken8080);
        // The cells, in header order: the backticked form, its byte count, then the two models'
        // T-states in the order chosen above.
        for (const std::string& cell : {"`" + written + "`", std::to_string(row.length), i8080First ? on8080 : on8085,
                                        i8080First ? on8085 : on8080}) {
            table += "| ";
            table += cell;
            table += " ";
        }
        table += "|\n";
    }
    // The note is added only when some form actually has two timings.
    if (conditional) table += "\nT-states: not taken/taken.\n";
    return table;
}

}  // namespace

// key is zero-filled, so the copied name always ends in a NUL. The length check comes before the
// copy, so the buffer of LongestMnemonic + 1 characters is never overrun.
const MnemonicDescription* findMnemonicDescription(std::string_view name) {
    char key[LongestMnemonic + 1] = {};
    if (name.empty() || name.size() > LongestMnemonic) return nullptr;
    // Upper-cases the name so lookups ignore case: "mvi" becomes the key "MVI".
    for (std::size_t i = 0; i < name.size(); ++i) key[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    const auto* entry = std::lower_bound(Mnemonics.begin(), Mnemonics.end(), std::string_view(key),
                                         [](const MnemonicDescription& e, std::string_view k) { return e.mnemonic < k; });
    // lower_bound gives the first entry not less than the key, which may be a different name. For
    // example, "CMX" lands on CNC, so only an exact match is returned.
    return entry != Mnemonics.end() && std::string_view(entry->mnemonic) == key ? entry : nullptr;
}

const DirectiveDescription* findDirectiveDescription(std::string_view name) {
    // Words without a leading '.' are refused at once. The rest are upper-cased, so ".byte" finds
    // .BYTE.
    if (name.empty() || name.front() != '.') return nullptr;
    std::string key = upper(name);
    const auto* entry = std::find_if(Directives.begin(), Directives.end(),
                                     [&key](const DirectiveDescription& e) { return key == e.name; });
    return entry != Directives.end() ? entry : nullptr;
}

// The pointer refers to the static table and stays valid for the whole run; count receives its
// length.
const MnemonicDescription* mnemonicDescriptions(std::size_t& count) {
    count = Mnemonics.size();
    return Mnemonics.data();
}

// As for the mnemonics: the pointer is into the static directive table, and count receives its
// length.
const DirectiveDescription* directiveDescriptions(std::size_t& count) {
    count = Directives.size();
    return Directives.data();
}

// Mnemonics are tried first. A directive must start with '.', which no mnemonic does, so at most
// one kind can match. A word that is neither gives an empty string.
std::string describeWord(std::string_view word, Model first) {
    if (const MnemonicDescription* entry = findMnemonicDescription(word)) {
        return std::string("**") + entry->mnemonic + "**: " + entry->summary + "\n\n" + formsTable(*entry, first) +
               "\nFlags: " + entry->flags + "\n";
    }
    if (const DirectiveDescription* entry = findDirectiveDescription(word)) {
        std::string heading = std::string("**") + entry->name + "**";
        // Directives without operands, such as .ABS, give a heading of the bold name alone. .BYTE
        // gives "**.BYTE** `expr, ...`".
        if (*entry->operands != '\0') heading += std::string(" `") + entry->operands + "`";
        return heading + ": " + entry->summary + "\n";
    }
    return {};
}

std::string missingOn8080(std::string_view mnemonic) {
    const MnemonicDescription* entry = findMnemonicDescription(mnemonic);
    // Only the entry's first form is checked. An unknown mnemonic, or one whose first opcode
    // holeOf8080 does not flag, gives an empty string.
    if (entry == nullptr || !holeOf8080(entry->forms[0].opcode)) return {};
    const Byte opcode = entry->forms[0].opcode;
    static constexpr char Digits[] = "0123456789ABCDEF";
    // The opcode as two upper-case hex digits with the H suffix the listings use; for example,
    // 0x20 gives "20H".
    const std::string code = {Digits[opcode >> 4], Digits[opcode & 0xF], 'H'};
    return std::string(entry->mnemonic) + " is an 8085 instruction: the 8080 has none at its code " + code +
           " and runs it as " + OpcodeTable[twin8080(opcode)].mnemonic;
}

}  // namespace sim
