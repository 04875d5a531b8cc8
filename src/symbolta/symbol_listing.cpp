#include "symbolta/symbol_listing.h"

#include <cstddef>
#include <cstring>

#include "output/listing.h"
#include "symbolta/symbol_table.h"

namespace symbolta {

namespace {

using output::MaxListedName;
using output::SymbolCellAlign;
using output::SymbolCellPrefix;
using output::SymbolLineWidth;

// The line being built, and how many characters it holds.
char line[SymbolLineWidth];
std::size_t column = 0;

std::size_t roundUpToCell(std::size_t n) {
    return (n + SymbolCellAlign - 1) / SymbolCellAlign * SymbolCellAlign;
}

void flushLine() {
    output::writeListingText(line, column);
    column = 0;
}

}  // namespace

void listSymbols() {
    column = 0;
    for (Word i = 0; i < symbolCount(); ++i) {
        const SymbolRecord& record = symbolAt(i);
        // A name longer than a whole line can show is cut, so that no line
        // runs past the 80th character.
        std::size_t length = record.nameLength < MaxListedName ? record.nameLength : MaxListedName;
        std::size_t width = roundUpToCell(length + SymbolCellPrefix);
        // The old rule looks at where the previous text ends; the second test
        // catches the cells it would let run past the line's end.
        if (column > 0 && (column + width > SymbolLineWidth - 1 ||
                           roundUpToCell(column) + length + SymbolCellPrefix > SymbolLineWidth)) {
            flushLine();
        }
        while (column % SymbolCellAlign != 0) line[column++] = ' ';
        line[column++] = record.assigned ? '=' : ' ';
        if (record.defined) {
            output::formatHexWord(record.value, line + column);
            column += 4;
        } else {
            std::memcpy(line + column, "****", 4);
            column += 4;
        }
        line[column++] = record.kind == External ? 'E' : record.kind == Relocatable ? '"' : ' ';
        line[column++] = ' ';
        std::memcpy(line + column, nameText(NameRef{record.nameStart, record.nameLength}), length);
        column += length;
    }
    if (column > 0) flushLine();
    output::writeListingText("", 0);
}

}  // namespace symbolta
