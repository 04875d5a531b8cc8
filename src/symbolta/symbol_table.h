// The name pool and the symbol table. Every identifier the scanner meets is
// captured into the pool; its characters stay only when the table takes the
// name in. The table is an array kept sorted by name, searched by bisection,
// and it lives through both passes: the second pass defines every label
// again, which is how a label that moved between the passes is caught.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "types/types.h"

namespace symbolta {

inline constexpr unsigned PoolSize = 32768;  // characters of stored names; beyond: 'O'
inline constexpr unsigned MaxSymbols = 4096;  // records; one more: 'S'

// The characters that continue an identifier.
inline constexpr std::array<bool, 256> NameChars = [] {
    std::array<bool, 256> set{};
    for (std::size_t c = '0'; c <= '9'; ++c) set[c] = true;
    for (std::size_t c = 'A'; c <= 'Z'; ++c) set[c] = set[c + ('a' - 'A')] = true;
    set['$'] = set['.'] = set['_'] = true;
    return set;
}();

void resetSymbols();

// Captures the identifier that starts at line[pos] into the pool, upper
// case, and moves pos past it. A character that would land beyond the pool
// raises 'O'.
NameRef captureName(const char* line, Word& pos);

// Copies at most size characters of the name into dest, with a NUL after
// them when there is room; returns the name's full length.
Word copyName(NameRef name, char* dest, std::size_t size);

// Whether the name is exactly text (upper case, up to its NUL).
bool nameEquals(NameRef name, const char* text);

// Whether the name is ".", the location counter.
bool isDotName(NameRef name);

struct LookupResult {
    Word position;  // the record's place, valid until the next name is entered
    bool inTable;  // found, or entered now; false when the table or pool could not take it
    bool defined;
    bool assigned;
    RelocKind kind;
    Word value;
};

// Finds the name, entering it undefined when it is new. A name found in the
// table is re-pointed at the stored characters, so that it outlives the
// scanning of further identifiers.
LookupResult lookupSymbol(NameRef& name);

// Defines the name (a label when assigned is false; "=" or .GLOBL when true)
// under the redefinition rules; a clash draws 'M'.
void defineSymbol(NameRef name, Word value, bool assigned, RelocKind kind);

// Ends the first pass's leniency: from now on a definition of an external
// symbol is a redefinition like any other.
void endFirstPassMode();

// Read access for the symbol listing and for tests.
Word symbolCount();
const SymbolRecord& symbolAt(Word position);
const char* nameText(NameRef name);  // the name's characters in the pool (not NUL-ended)

// The eight characters from the name's start as one word, the first in the
// low byte (types/words.h), whatever the name's length: what follows a
// shorter name is left for the caller to mask off.
std::uint64_t nameWord(NameRef name);

unsigned poolFill();

// The slot of the look-up memo that a name lands in, and the number of
// slots: for the tests that make names share one.
inline constexpr std::size_t MemoSlotCount = 16384;
std::size_t memoSlot(NameRef name);

}  // namespace symbolta
