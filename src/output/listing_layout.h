// The listing file's layout, for its writers and its readers alike: the
// columns of a listing line's fields, the geometry of the symbol table's
// cells, the error letters, and the field of the trailer's count. Columns
// are counted from 0 here; the user guide counts them from 1.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>

namespace output {

// A listing line: 16 columns of fields, then the source text.
inline constexpr std::size_t ListingFieldColumns = 16;
inline constexpr std::size_t ErrorColumn = 0;
inline constexpr std::size_t AddressColumn = 2;      // four hex digits
inline constexpr std::size_t SectionMarkColumn = 6;  // '"': the address is relocatable
inline constexpr std::size_t BytesPerLine = 3;
// Each byte's two hex digits, by its position 1 to 3 on the line.
inline constexpr std::size_t ByteFieldColumn[BytesPerLine + 1] = {0, 7, 10, 13};
inline constexpr std::size_t RelocMarkColumn = 15;  // '"': a word of the line is not absolute

static_assert(ByteFieldColumn[1] == SectionMarkColumn + 1 && RelocMarkColumn == ByteFieldColumn[3] + 2 &&
                  ListingFieldColumns == RelocMarkColumn + 1,
              "the fields fill the 16 columns side by side, one blank between two bytes");

// The symbol table: cells start at multiples of SymbolCellAlign, and no line
// is longer than SymbolLineWidth. A cell is the assignment mark, four hex
// digits (or ****), the kind mark and a blank, then the name.
inline constexpr std::size_t SymbolCellAlign = 26;
inline constexpr std::size_t SymbolLineWidth = 80;
inline constexpr std::size_t SymbolCellPrefix = 7;
inline constexpr std::size_t MaxListedName = SymbolLineWidth - SymbolCellPrefix;  // longer names are cut

// The trailer's count is right-aligned in this many columns, and never cut.
inline constexpr unsigned ErrorCountWidth = 6;

// The sixteen error letters and what each says.
struct ErrorLetter {
    char letter;
    const char* meaning;
};

inline constexpr std::array<ErrorLetter, 16> ErrorLetters = {{
    {'V', "value out of range"},
    {'\'', "character constant without its closing quote"},
    {'T', "text left over after a complete statement"},
    {'X', "relocation error"},
    {'U', "undefined symbol"},
    {')', "missing closing parenthesis"},
    {'Q', "operand that is not a number, character constant, name or parenthesised expression"},
    {'R', "invalid register name"},
    {'D', "invalid register pair for the instruction"},
    {'H', "MOV with M as both operands (the code of HLT)"},
    {',', "comma missing between two operands"},
    {'A', ".ASCII string not closed before the end of the line"},
    {'G', ".GLOBL item that is not a name"},
    {'M', "symbol defined twice"},
    {'O', "name pool full"},
    {'S', "symbol table full"},
}};

// The meaning of a letter, or null when it is none of the sixteen.
constexpr const char* errorMeaning(char letter) {
    const auto* entry = std::find_if(ErrorLetters.begin(), ErrorLetters.end(),
                                     [letter](const ErrorLetter& e) { return e.letter == letter; });
    return entry != ErrorLetters.end() ? entry->meaning : nullptr;
}

static_assert(errorMeaning('X') != nullptr && errorMeaning('Z') == nullptr);

}  // namespace output
