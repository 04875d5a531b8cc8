#include "symbolta/symbol_listing.h"

#include <cstring>

#include "output/listing.h"
#include "symbolta/symbol_table.h"

namespace symbolta {

namespace {

constexpr unsigned CellAlign = 26;
constexpr unsigned LineWidth = 80;
constexpr unsigned CellPrefix = 7;  // mark, four digits, kind mark, blank
constexpr unsigned MaxListedName = LineWidth - CellPrefix;

// The line being built, and how many characters it holds.
char line[LineWidth];
unsigned column = 0;

unsigned roundUpToCell(unsigned n) {
    return (n + CellAlign - 1) / CellAlign * CellAlign;
}

void putHexDigit(unsigned digit) {
    line[column++] = "0123456789ABCDEF"[digit & 0xF];
}

void putHexByte(unsigned byte) {
    putHexDigit(byte >> 4);
    putHexDigit(byte);
}

void putHexWord(Word word) {
    putHexByte(word >> 8);
    putHexByte(word & 0xFF);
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
        unsigned length = record.nameLength < MaxListedName ? record.nameLength : MaxListedName;
        unsigned width = roundUpToCell(length + CellPrefix);
        // The old rule looks at where the previous text ends; the second test
        // catches the cells it would let run past the line's end.
        if (column > 0 && (column + width > LineWidth - 1 || roundUpToCell(column) + length + CellPrefix > LineWidth)) {
            flushLine();
        }
        while (column % CellAlign != 0) line[column++] = ' ';
        line[column++] = record.assigned ? '=' : ' ';
        if (record.defined) {
            putHexWord(record.value);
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
    endFirstPassMode();
}

}  // namespace symbolta
