// Driving the scanner, the evaluator, the symbol table and the counters
// directly, without files: a test hands in one source line and looks at the
// current token, the listing line's fields and the table.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "as85/driver.h"
#include "as85/scanner.h"
#include "output/counters.h"
#include "output/listing.h"
#include "symbolta/symbol_table.h"

namespace unit {

// Every module as at start-up, no file open, in the given pass.
inline void resetModules(int pass = 2) {
    as85::resetModules(pass);
}

// Makes text the current source line (NULs included), with a blank listing
// line, and scans its first token as a statement's first getToken would.
inline void startLine(std::string_view text) {
    std::size_t n = std::min(text.size(), platform::MaxLineLength);
    std::memcpy(as85::lineBuffer, text.data(), n);
    as85::lineBuffer[n] = '\0';
    as85::linePos = 0;
    output::resetListingLine();
    as85::tokenKind = ',';  // anything but the end of a statement: no line is read from a file
    as85::getToken();
}

// The listing line's error letter, a blank when none was raised.
inline char errorLetter() {
    return output::listingFields()[output::ErrorColumn];
}

// The current identifier's characters.
inline std::string tokenText() {
    return std::string(symbolta::nameText(as85::tokenName), as85::tokenName.length);
}

// Captures name as the scanner would and hands it to defineSymbol.
inline void define(std::string_view name, Word value, bool assigned, RelocKind kind) {
    startLine(name);
    symbolta::defineSymbol(as85::tokenName, value, assigned, kind);
}

}  // namespace unit
