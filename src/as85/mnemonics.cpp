#include "as85/mnemonics.h"

#include <array>
#include <cstdint>

#include "as85/scanner.h"
#include "symbolta/symbol_table.h"

namespace as85 {

namespace {

constexpr int MnemonicLength = 6;
constexpr int MnemonicCount = 88;

// A directive's entry carries its code negated, so that the sign alone
// tells a directive from an instruction.
constexpr OperandFormat directive(DirectiveCode code) {
    return static_cast<OperandFormat>(-code);
}

// Sorted by the blank-padded names, byte by byte: "." sorts before the
// letters, and a name before its longer extensions (CP before CPE).
constexpr std::array<MnemonicEntry, MnemonicCount> Table = {{
    {".ABS  ", 0x00, directive(AbsDirective)},
    {".ASCII", 0x00, directive(AsciiDirective)},
    {".BYTE ", 0x00, directive(ByteDirective)},
    {".END  ", 0x00, directive(EndDirective)},
    {".GLOBL", 0x00, directive(GloblDirective)},
    {".PAGE ", 0x00, directive(PageDirective)},
    {".REL  ", 0x00, directive(RelDirective)},
    {".WORD ", 0x00, directive(WordDirective)},
    {"ACI   ", 0xCE, Immediate},
    {"ADC   ", 0x88, RegisterLow},
    {"ADD   ", 0x80, RegisterLow},
    {"ADI   ", 0xC6, Immediate},
    {"ANA   ", 0xA0, RegisterLow},
    {"ANI   ", 0xE6, Immediate},
    {"CALL  ", 0xCD, Address},
    {"CC    ", 0xDC, Address},
    {"CM    ", 0xFC, Address},
    {"CMA   ", 0x2F, NoOperand},
    {"CMC   ", 0x3F, NoOperand},
    {"CMP   ", 0xB8, RegisterLow},
    {"CNC   ", 0xD4, Address},
    {"CNZ   ", 0xC4, Address},
    {"CP    ", 0xF4, Address},
    {"CPE   ", 0xEC, Address},
    {"CPI   ", 0xFE, Immediate},
    {"CPO   ", 0xE4, Address},
    {"CZ    ", 0xCC, Address},
    {"DAA   ", 0x27, NoOperand},
    {"DAD   ", 0x09, PairBDHSP},
    {"DCR   ", 0x05, RegisterHigh},
    {"DCX   ", 0x0B, PairBDHSP},
    {"DI    ", 0xF3, NoOperand},
    {"EI    ", 0xFB, NoOperand},
    {"HLT   ", 0x76, NoOperand},
    {"IN    ", 0xDB, Port},
    {"INR   ", 0x04, RegisterHigh},
    {"INX   ", 0x03, PairBDHSP},
    {"JC    ", 0xDA, Address},
    {"JM    ", 0xFA, Address},
    {"JMP   ", 0xC3, Address},
    {"JNC   ", 0xD2, Address},
    {"JNZ   ", 0xC2, Address},
    {"JP    ", 0xF2, Address},
    {"JPE   ", 0xEA, Address},
    {"JPO   ", 0xE2, Address},
    {"JZ    ", 0xCA, Address},
    {"LDA   ", 0x3A, Address},
    {"LDAX  ", 0x0A, PairBD},
    {"LHLD  ", 0x2A, Address},
    {"LXI   ", 0x01, PairImmediate},
    {"MOV   ", 0x40, RegisterToRegister},
    {"MVI   ", 0x06, RegisterImmediate},
    {"NOP   ", 0x00, NoOperand},
    {"ORA   ", 0xB0, RegisterLow},
    {"ORI   ", 0xF6, Immediate},
    {"OUT   ", 0xD3, Port},
    {"PCHL  ", 0xE9, NoOperand},
    {"POP   ", 0xC1, PairBDHAF},
    {"PUSH  ", 0xC5, PairBDHAF},
    {"RAL   ", 0x17, NoOperand},
    {"RAR   ", 0x1F, NoOperand},
    {"RC    ", 0xD8, NoOperand},
    {"RET   ", 0xC9, NoOperand},
    {"RIM   ", 0x20, NoOperand},
    {"RLC   ", 0x07, NoOperand},
    {"RM    ", 0xF8, NoOperand},
    {"RNC   ", 0xD0, NoOperand},
    {"RNZ   ", 0xC0, NoOperand},
    {"RP    ", 0xF0, NoOperand},
    {"RPE   ", 0xE8, NoOperand},
    {"RPO   ", 0xE0, NoOperand},
    {"RRC   ", 0x0F, NoOperand},
    {"RST   ", 0xC7, RestartNumber},
    {"RZ    ", 0xC8, NoOperand},
    {"SBB   ", 0x98, RegisterLow},
    {"SBI   ", 0xDE, Immediate},
    {"SHLD  ", 0x22, Address},
    {"SIM   ", 0x30, NoOperand},
    {"SPHL  ", 0xF9, NoOperand},
    {"STA   ", 0x32, Address},
    {"STAX  ", 0x02, PairBD},
    {"STC   ", 0x37, NoOperand},
    {"SUB   ", 0x90, RegisterLow},
    {"SUI   ", 0xD6, Immediate},
    {"XCHG  ", 0xEB, NoOperand},
    {"XRA   ", 0xA8, RegisterLow},
    {"XRI   ", 0xEE, Immediate},
    {"XTHL  ", 0xE3, NoOperand},
}};

constexpr int compareKeys(const char* a, const char* b) {
    for (int i = 0; i < MnemonicLength; ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

constexpr bool strictlyAscending() {
    for (std::size_t i = 1; i < Table.size(); ++i) {
        if (compareKeys(Table[i - 1].name, Table[i].name) >= 0) return false;
    }
    return true;
}
static_assert(strictlyAscending(), "the bisection needs the table sorted by padded name");

constexpr bool wellFormed() {
    int directives = 0;
    for (const MnemonicEntry& entry : Table) {
        if (entry.format == 0 || entry.format < -GloblDirective || entry.format > RegisterLow) return false;
        if (entry.format < 0) ++directives;
        if (entry.name[MnemonicLength] != '\0') return false;
    }
    return directives == GloblDirective;
}
static_assert(wellFormed(), "80 instructions with formats 1 to 13 and the eight directives");

// The lookup goes through a hash index of the padded names rather than a
// bisection: one multiply and one compare per statement instead of seven
// compares of six characters. Its answer is the bisection's: the entry whose
// padded name equals the key, or none.
constexpr std::uint64_t packKey(const char* name) {
    std::uint64_t key = 0;
    for (int i = 0; i < MnemonicLength; ++i) {
        key |= std::uint64_t{static_cast<unsigned char>(name[i])} << (8 * i);
    }
    return key;
}

// Blanks for the characters that a name of each length leaves to padding.
constexpr std::array<std::uint64_t, MnemonicLength + 1> Padding = [] {
    std::array<std::uint64_t, MnemonicLength + 1> padding{};
    for (int length = 0; length <= MnemonicLength; ++length) {
        for (int i = length; i < MnemonicLength; ++i) padding[static_cast<std::size_t>(length)] |= std::uint64_t{' '} << (8 * i);
    }
    return padding;
}();

// For n characters, the mask that keeps the first n of a packed key.
constexpr std::array<std::uint64_t, MnemonicLength + 1> KeepLow = [] {
    std::array<std::uint64_t, MnemonicLength + 1> masks{};
    for (std::size_t n = 1; n <= MnemonicLength; ++n) masks[n] = (masks[n - 1] << 8) | 0xFF;
    return masks;
}();

// A name's key is read as packKey packs one, the first character in the low
// byte (symbolta::nameWord).
constexpr int HashBits = 9;
constexpr std::uint64_t HashMultiplier = 0x22B6A1433B9668CB;  // found by search: no two names share a slot

constexpr std::size_t slotOf(std::uint64_t key) {
    return static_cast<std::size_t>((key * HashMultiplier) >> (64 - HashBits));
}

constexpr std::size_t SlotCount = std::size_t{1} << HashBits;
static_assert(SlotCount == MnemonicSlotCount);

using SlotArray = std::array<std::uint8_t, SlotCount>;
using KeyArray = std::array<std::uint64_t, MnemonicCount>;

// Entry index plus one for each slot; 0 where no name lands.
constexpr SlotArray buildSlots() {
    SlotArray slots{};
    for (std::size_t i = 0; i < Table.size(); ++i) slots[slotOf(packKey(Table[i].name))] = std::uint8_t(i + 1);
    return slots;
}

constexpr KeyArray buildKeys() {
    KeyArray keys{};
    for (std::size_t i = 0; i < Table.size(); ++i) keys[i] = packKey(Table[i].name);
    return keys;
}

constexpr SlotArray Slots = buildSlots();
constexpr KeyArray Keys = buildKeys();

constexpr bool everyNameHasItsOwnSlot() {
    for (std::size_t i = 0; i < Table.size(); ++i) {
        if (Slots[slotOf(Keys[i])] != i + 1) return false;
    }
    return true;
}
static_assert(everyNameHasItsOwnSlot(), "the hash index must give every name a slot of its own");

// The name's padded key. Identifiers are captured upper case, so the key is
// already case-blind.
std::uint64_t keyOf(NameRef name) {
    return (symbolta::nameWord(name) & KeepLow[name.length]) | Padding[name.length];
}

}  // namespace

std::size_t mnemonicSlot(NameRef name) {
    return slotOf(keyOf(name));
}

MnemonicMatch lookupMnemonic() {
    MnemonicMatch match{0, 0};
    if (tokenKind != Identifier || tokenName.length > MnemonicLength) return match;
    std::uint64_t key = keyOf(tokenName);
    std::size_t slot = Slots[slotOf(key)];
    if (slot == 0 || Keys[slot - 1] != key) return match;
    const MnemonicEntry& entry = Table[slot - 1];
    match = MnemonicMatch{entry.opcode, entry.format};
    if (match.format == -AsciiDirective) {
        skipBlanks();
    } else {
        getToken();
    }
    return match;
}

}  // namespace as85
