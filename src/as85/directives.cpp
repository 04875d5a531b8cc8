#include "as85/directives.h"

#include "as85/driver.h"
#include "as85/expressions.h"
#include "as85/mnemonics.h"
#include "as85/scanner.h"
#include "output/counters.h"
#include "output/listing.h"
#include "symbolta/symbol_table.h"

namespace as85 {

namespace {

constexpr int BytesPerLine = 3;

void emitDataByte(Byte value, int position) {
    output::emitByte(value, position, false, Absolute);
}

// byte-list -> expression { ',' expression }
void byteList() {
    int position = 1;
    for (;;) {
        if (position > BytesPerLine) {
            continueLine();
            position = 1;
        }
        emitDataByte(static_cast<Byte>(evalByte() & 0xFF), position);
        if (tokenKind != ',') return;
        ++position;
        getToken();
    }
}

// word-list -> expression { ',' expression }, one word to a listing line.
void wordList() {
    for (;;) {
        ExprResult item = evalExpression();
        output::emitByte(static_cast<Byte>(item.value & 0xFF), 1, true, item.kind);
        output::emitByte(static_cast<Byte>(item.value >> 8), 2, false, Absolute);
        if (tokenKind != ',') return;
        getToken();
        continueLine();
    }
}

// ascii -> delimiter { character } delimiter
// The text is read character by character from the line, not as tokens:
// blanks, ';' and quotes between the delimiters are data.
void asciiText() {
    char delimiter = lineBuffer[linePos];
    if (delimiter == '\0') {
        output::setError('A');
        getToken();
        return;
    }
    ++linePos;
    int position = 1;
    for (;;) {
        char c = lineBuffer[linePos];
        if (c == '\0') {
            output::setError('A');  // the line's end closes the text
        } else {
            ++linePos;
        }
        if (c == '\0' || c == delimiter) {
            getToken();
            return;
        }
        if (position > BytesPerLine) {
            continueLine();
            position = 1;
        }
        emitDataByte(static_cast<Byte>(c), position++);
    }
}

void endSource() {
    endOfSource();
    if (tokenKind == EndOfStatement) return;
    ExprResult start = evalExpression();
    setStartAddress(start);
    if (start.kind == External) output::setError('X');
}

// globl -> name { ',' name }
// Only the first pass declares; the second reads the names over.
void declareGlobals() {
    for (;;) {
        if (tokenKind == Identifier) {
            if (currentPass() == 1) symbolta::defineSymbol(tokenName, 0, true, External);
            getToken();
        } else {
            output::setError('G');
        }
        if (tokenKind != ',') return;
        getToken();
    }
}

}  // namespace

void continueLine() {
    if (currentPass() > 1) output::writeListingLine(lineBuffer);
    output::resetListingLine();
    lineBuffer[0] = '\0';  // scanning goes on at linePos; only the listed text is gone
    output::putAddress();
}

void doDirective(OperandFormat code) {
    if (code == NoMnemonic) code = ByteDirective;
    if (code == ByteDirective || code == WordDirective || code == AsciiDirective) output::putAddress();
    switch (code) {
    case ByteDirective:
        byteList();
        break;
    case WordDirective:
        wordList();
        break;
    case AsciiDirective:
        asciiText();
        break;
    case PageDirective: {
        ExprResult counter = output::getCounter();
        output::setCounter(static_cast<Word>((counter.value + 0xFF) & 0xFF00), counter.kind);
        break;
    }
    case EndDirective:
        endSource();
        break;
    case AbsDirective:
        output::selectSection(Absolute);
        break;
    case RelDirective:
        output::selectSection(Relocatable);
        break;
    case GloblDirective:
        declareGlobals();
        break;
    default:
        break;
    }
}

}  // namespace as85
