#include "symbolta/symbol_table.h"

#include <cstring>

#include "output/listing.h"
#include "platform/source_file.h"

namespace symbolta {

namespace {

// A capture may run past the pool's end, into this tail, so that the rest of
// the line can still be scanned and an existing symbol still be found; no
// name that reaches into the tail is ever entered.
constexpr unsigned ScratchSize = platform::MaxLineLength;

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
Word count = 0;                         // records in use
bool externalsReplaceable = true;       // first pass: a definition may replace an external

NameRef recordName(const SymbolRecord& record) {
    return NameRef{record.nameStart, record.nameLength};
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
    ++count;
    records[position] = SymbolRecord{name.start, name.length, false, false, Absolute, 0};
    // The entered name is always the capture just made, which starts at the fill.
    poolFillPos = name.start + name.length;
    return true;
}

}  // namespace

void initSymbols() {
    poolFillPos = 0;
    count = 0;
    externalsReplaceable = true;
}

NameRef captureName(const char* line, Word& pos) {
    unsigned next = poolFillPos;
    const auto* text = reinterpret_cast<const unsigned char*>(line);
    Word start = pos;
    while (NameChars[text[pos]]) {
        if (next >= PoolSize) output::setError('O');
        namePool[next++] = UpperCase[text[pos]];
        ++pos;
    }
    return NameRef{static_cast<Word>(poolFillPos), static_cast<Word>(pos - start)};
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

int compareNames(NameRef x, NameRef y) {
    Word common = x.length < y.length ? x.length : y.length;
    int order = std::memcmp(namePool + x.start, namePool + y.start, common);
    if (order != 0) return order < 0 ? -1 : 1;
    if (x.length == y.length) return 0;
    return x.length < y.length ? -1 : 1;
}

LookupResult lookupSymbol(NameRef& name) {
    Word lo = 0;
    Word hi = count;
    while (lo < hi) {
        Word mid = static_cast<Word>((lo + hi) / 2);
        if (compareNames(recordName(records[mid]), name) < 0) {
            lo = static_cast<Word>(mid + 1);
        } else {
            hi = mid;
        }
    }
    if (lo < count && compareNames(recordName(records[lo]), name) == 0) {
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

unsigned poolFill() {
    return poolFillPos;
}

}  // namespace symbolta
