#include "as85/mnemonics.h"

#include <cstdint>

#include "as85/scanner.h"
#include "symbolta/symbol_table.h"
#include "types/words.h"

namespace as85 {

namespace {

// Sorted by the blank-padded names, byte by byte: "." sorts before the
// letters, and a name before its longer extensions (CP before CPE).
constexpr std::array<MnemonicEntry, MnemonicCount> Table = {{
    {".ABS  ", 0x00,  -6},
    {".ASCII", 0x00,  -3},
    {".BYTE ", 0x00,  -1},
    {".END  ", 0x00,  -5},
    {".GLOBL", 0x00,  -8},
    {".PAGE ", 0x00,  -4},
    {".REL  ", 0x00,  -7},
    {".WORD ", 0x00,  -2},
    {"ACI   ", 0xCE,   9},
    {"ADC   ", 0x88,  13},
    {"ADD   ", 0x80,  13},
    {"ADI   ", 0xC6,   9},
    {"ANA   ", 0xA0,  13},
    {"ANI   ", 0xE6,   9},
    {"CALL  ", 0xCD,  11},
    {"CC    ", 0xDC,  11},
    {"CM    ", 0xFC,  11},
    {"CMA   ", 0x2F,   1},
    {"CMC   ", 0x3F,   1},
    {"CMP   ", 0xB8,  13},
    {"CNC   ", 0xD4,  11},
    {"CNZ   ", 0xC4,  11},
    {"CP    ", 0xF4,  11},
    {"CPE   ", 0xEC,  11},
    {"CPI   ", 0xFE,   9},
    {"CPO   ", 0xE4,  11},
    {"CZ    ", 0xCC,  11},
    {"DAA   ", 0x27,   1},
    {"DAD   ", 0x09,   5},
    {"DCR   ", 0x05,   2},
    {"DCX   ", 0x0B,   5},
    {"DI    ", 0xF3,   1},
    {"EI    ", 0xFB,   1},
    {"HLT   ", 0x76,   1},
    {"IN    ", 0xDB,  10},
    {"INR   ", 0x04,   2},
    {"INX   ", 0x03,   5},
    {"JC    ", 0xDA,  11},
    {"JM    ", 0xFA,  11},
    {"JMP   ", 0xC3,  11},
    {"JNC   ", 0xD2,  11},
    {"JNZ   ", 0xC2,  11},
    {"JP    ", 0xF2,  11},
    {"JPE   ", 0xEA,  11},
    {"JPO   ", 0xE2,  11},
    {"JZ    ", 0xCA,  11},
    {"LDA   ", 0x3A,  11},
    {"LDAX  ", 0x0A,   7},
    {"LHLD  ", 0x2A,  11},
    {"LXI   ", 0x01,  12},
    {"MOV   ", 0x40,   4},
    {"MVI   ", 0x06,   8},
    {"NOP   ", 0x00,   1},
    {"ORA   ", 0xB0,  13},
    {"ORI   ", 0xF6,   9},
    {"OUT   ", 0xD3,  10},
    {"PCHL  ", 0xE9,   1},
    {"POP   ", 0xC1,   6},
    {"PUSH  ", 0xC5,   6},
    {"RAL   ", 0x17,   1},
    {"RAR   ", 0x1F,   1},
    {"RC    ", 0xD8,   1},
    {"RET   ", 0xC9,   1},
    {"RIM   ", 0x20,   1},
    {"RLC   ", 0x07,   1},
    {"RM    ", 0xF8,   1},
    {"RNC   ", 0xD0,   1},
    {"RNZ   ", 0xC0,   1},
    {"RP    ", 0xF0,   1},
    {"RPE   ", 0xE8,   1},
    {"RPO   ", 0xE0,   1},
    {"RRC   ", 0x0F,   1},
    {"RST   ", 0xC7,   3},
    {"RZ    ", 0xC8,   1},
    {"SBB   ", 0x98,  13},
    {"SBI   ", 0xDE,   9},
    {"SHLD  ", 0x22,  11},
    {"SIM   ", 0x30,   1},
    {"SPHL  ", 0xF9,   1},
    {"STA   ", 0x32,  11},
    {"STAX  ", 0x02,   7},
    {"STC   ", 0x37,   1},
    {"SUB   ", 0x90,  13},
    {"SUI   ", 0xD6,   9},
    {"XCHG  ", 0xEB,   1},
    {"XRA   ", 0xA8,  13},
    {"XRI   ", 0xEE,   9},
    {"XTHL  ", 0xE3,   1},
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
// byte; eight characters can always be read from a name's start.
static_assert(symbolta::NameReadAhead >= sizeof(std::uint64_t));

constexpr int HashBits = 9;
constexpr std::uint64_t HashMultiplier = 0x22B6A1433B9668CB;  // found by search: no two names share a slot

constexpr std::size_t slotOf(std::uint64_t key) {
    return static_cast<std::size_t>((key * HashMultiplier) >> (64 - HashBits));
}

constexpr std::size_t SlotCount = std::size_t{1} << HashBits;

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

}  // namespace

const std::array<MnemonicEntry, MnemonicCount> MnemonicTable = Table;

MnemonicMatch lookupMnemonic() {
    MnemonicMatch match{0, 0};
    if (tokenKind != Identifier || tokenName.length > MnemonicLength) return match;
    // Identifiers are captured upper case, so the key is already case-blind.
    std::uint64_t key = (loadLittleEndian(symbolta::nameText(tokenName)) & KeepLow[tokenName.length]) | Padding[tokenName.length];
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
