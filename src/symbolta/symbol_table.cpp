#include "symbolta/symbol_table.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "output/listing.h"
#include "platform/source_file.h"
#include "types/words.h"

namespace symbolta {

namespace {

// A capture may run past the pool's end, into this tail, so that the rest of
// the line can still be scanned and an existing symbol still be found; no
// name that reaches into the tail is ever entered. It is also the slack that
// lets a word be read from any name's start (types/words.h).
constexpr unsigned ScratchSize = platform::MaxLineLength;
static_assert(ScratchSize >= WordSlack, "a word must be readable from any name's start");

constexpr std::array<char, 256> UpperCase = [] {
    std::array<char, 256> map{};
    for (std::size_t c = 0; c < 256; ++c) map[c] = static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    return map;
}();

// Module state of the symbol table, deliberately global: one table serves
// both passes of the one assembly.
char namePool[PoolSize + ScratchSize];  // stored names back to back, then the capture scratch
unsigned poolFillPos = 0;               // where the next capture starts; never beyond PoolSize
SymbolRecord records[MaxSymbols];       // records[0 .. count-1], ascending by name
std::uint64_t recordKeys[MaxSymbols];   // each record's prefixKey, in the records' order
Word count = 0;                         // records in use
bool externalsReplaceable = true;       // first pass: a definition may replace an external

// -1, 0 or +1: by character code, a proper prefix first.
int compareNames(NameRef x, NameRef y) {
    Word common = x.length < y.length ? x.length : y.length;
    int order = std::memcmp(namePool + x.start, namePool + y.start, common);
    if (order != 0) return order < 0 ? -1 : 1;
    if (x.length == y.length) return 0;
    return x.length < y.length ? -1 : 1;
}

NameRef recordName(const SymbolRecord& record) {
    return NameRef{record.nameStart, record.nameLength};
}

constexpr unsigned KeyLength = 8;

// For n characters, the mask that keeps the first n of a key.
constexpr std::array<std::uint64_t, KeyLength + 1> KeepFirst = [] {
    std::array<std::uint64_t, KeyLength + 1> masks{};
    for (unsigned n = 1; n <= KeyLength; ++n) masks[n] = masks[n - 1] | (std::uint64_t{0xFF} << (8 * (KeyLength - n)));
    return masks;
}();

// A name's first eight characters as one number, the first character in the
// high byte and NUL after a shorter name, so that numeric order is the order
// of compareNames. Names hold no NUL: two names of at most eight characters
// are equal exactly when their keys are, and most steps of the bisection are
// decided by one integer compare instead of a compare of the characters.
// The pool always has eight characters to read from where a name starts
// (the capture scratch lies beyond the pool's end), so the key is one load
// with the characters past a shorter name masked off.
std::uint64_t prefixKey(NameRef name) {
    return loadBigEndian(namePool + name.start, std::end(namePool)) & KeepFirst[name.length < KeyLength ? name.length : KeyLength];
}

// compareNames(record[position], name), with the name's key at hand.
int compareRecord(Word position, NameRef name, std::uint64_t key) {
    std::uint64_t stored = recordKeys[position];
    if (stored != key) return stored < key ? -1 : 1;
    if (records[position].nameLength <= KeyLength && name.length <= KeyLength) return 0;
    return compareNames(recordName(records[position]), name);
}

// Where each name was found last, by a hash of its characters: the table is
// bisected only when the position kept there no longer holds the name, in
// the first pass after an insertion has moved it, or when two names share a
// slot. A position is always checked against the name before it is used, so
// what is kept here can be stale but never wrong.
constexpr unsigned MemoBits = 14;
static_assert(std::size_t{1} << MemoBits == MemoSlotCount);
Word lastPosition[MemoSlotCount];

std::size_t slotOf(NameRef name, std::uint64_t key) {
    // Longer names tend to differ at their end (PRINT1234, PRINT1235), so
    // their last eight characters count too.
    std::uint64_t tail = name.length;
    if (name.length > KeyLength) tail ^= loadLittleEndian(namePool + name.start + name.length - KeyLength, std::end(namePool));
    std::uint64_t hash = (key ^ (tail * 0x9E3779B97F4A7C15)) * 0xD6E8FEB86659FD93;
    return static_cast<std::size_t>(hash >> (64 - MemoBits));
}

bool holdsName(Word position, NameRef name, std::uint64_t key) {
    if (position >= count || recordKeys[position] != key || records[position].nameLength != name.length) return false;
    const char* stored = namePool + records[position].nameStart;
    const char* wanted = namePool + name.start;
    for (unsigned i = KeyLength; i < name.length; ++i) {
        if (stored[i] != wanted[i]) return false;
    }
    return true;
}

// Enters the name at position, unless the table is full ('S') or the name did
// not fit the pool (its 'O' was raised when it was captured).
bool insertSymbol(Word position, NameRef name) {
    if (count == MaxSymbols) {
        output::setError('S');
        return false;
    }
    if (name.start + name.length > PoolSize) return false;
    std::memmove(&records[position + 1], &records[position], (count - position) * sizeof(SymbolRecord));
    std::memmove(&recordKeys[position + 1], &recordKeys[position], (count - position) * sizeof(std::uint64_t));
    ++count;
    records[position] = SymbolRecord{name.start, name.length, false, false, Absolute, 0};
    recordKeys[position] = prefixKey(name);
    // The entered name is always the capture just made, which starts at the fill.
    poolFillPos = name.start + name.length;
    return true;
}

// captureName once the pool is within a line's length of its end: every
// character that would land beyond it raises 'O'.
[[gnu::noinline]] NameRef captureNearPoolEnd(const char* line, Word& pos) {
    const auto* text = reinterpret_cast<const unsigned char*>(line);
    unsigned next = poolFillPos;
    Word end = pos;
    while (NameChars[text[end]]) {
        if (next >= PoolSize) output::setError('O');
        namePool[next++] = UpperCase[text[end++]];
    }
    NameRef name{static_cast<Word>(poolFillPos), static_cast<Word>(end - pos)};
    pos = end;
    return name;
}

}  // namespace

void resetSymbols() {
    poolFillPos = 0;
    count = 0;
    externalsReplaceable = true;
}

NameRef captureName(const char* line, Word& pos) {
    if (poolFillPos + platform::MaxLineLength > PoolSize) return captureNearPoolEnd(line, pos);
    // No identifier of a line can reach the pool's end from here: no 'O' to
    // watch for.
    const auto* text = reinterpret_cast<const unsigned char*>(line);
    unsigned next = poolFillPos;
    Word end = pos;
    while (NameChars[text[end]]) namePool[next++] = UpperCase[text[end++]];
    NameRef name{static_cast<Word>(poolFillPos), static_cast<Word>(end - pos)};
    pos = end;
    return name;
}

Word copyName(NameRef name, char* dest, std::size_t size) {
    std::size_t n = name.length < size ? name.length : size;
    std::memcpy(dest, namePool + name.start, n);
    if (n < size) dest[n] = '\0';
    return name.length;
}

bool nameEquals(NameRef name, const char* text) {
    std::size_t i = 0;
    for (; text[i] != '\0'; ++i) {
        if (i == name.length || namePool[name.start + i] != text[i]) return false;
    }
    return i == name.length;
}

bool isDotName(NameRef name) {
    return name.length == 1 && namePool[name.start] == '.';
}

LookupResult lookupSymbol(NameRef& name) {
    std::uint64_t key = prefixKey(name);
    std::size_t slot = slotOf(name, key);
    Word lo = lastPosition[slot];
    bool present = holdsName(lo, name, key);
    if (!present) {
        lo = 0;
        Word hi = count;
        while (lo < hi) {
            Word mid = static_cast<Word>((lo + hi) / 2);
            if (compareRecord(mid, name, key) < 0) {
                lo = static_cast<Word>(mid + 1);
            } else {
                hi = mid;
            }
        }
        present = lo < count && compareRecord(lo, name, key) == 0;
        if (present) lastPosition[slot] = lo;
    }
    if (present) {
        const SymbolRecord& record = records[lo];
        name = recordName(record);
        return LookupResult{lo, true, record.defined, record.assigned, record.kind, record.value};
    }
    bool entered = insertSymbol(lo, name);
    return LookupResult{lo, entered, false, false, Absolute, 0};
}

void defineSymbol(NameRef name, Word value, bool assigned, RelocKind kind) {
    LookupResult old = lookupSymbol(name);
    // A name the table could not take is defined nowhere: no other record may
    // receive its value.
    if (!old.inTable) return;
    SymbolRecord& record = records[old.position];
    bool oldDefined = old.defined && !(externalsReplaceable && old.kind == External);
    if (!oldDefined) {
        record = SymbolRecord{name.start, name.length, true, assigned, kind, value};
    } else if (assigned != old.assigned) {
        output::setError('M');
    } else if (assigned) {
        record.value = value;  // reassignment keeps the first kind
    } else if (value != old.value) {
        output::setError('M');
    }
}

void endFirstPassMode() {
    externalsReplaceable = false;
}

Word symbolCount() {
    return count;
}

const SymbolRecord& symbolAt(Word position) {
    return records[position];
}

const char* nameText(NameRef name) {
    return namePool + name.start;
}

std::uint64_t nameWord(NameRef name) {
    return loadLittleEndian(namePool + name.start, std::end(namePool));
}

unsigned poolFill() {
    return poolFillPos;
}

std::size_t memoSlot(NameRef name) {
    return slotOf(name, prefixKey(name));
}

}  // namespace symbolta
