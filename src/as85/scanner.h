// The line reader and the token scanner. The scanner works on one source
// line at a time: a statement never continues on the next line, and a new
// line is read only when the current token is the end of a statement.
#pragma once

#include <cstddef>

#include "platform/source_file.h"
#include "types/types.h"
#include "types/words.h"

namespace as85 {

// The current source line and the scan position in it. The data directives
// read .ASCII text straight from here and blank its start for continuation
// lines; the listing prints it.
// Past the line's NUL there is room for one word more, so that blanks can be
// tested eight at a time without a bounds check (types/words.h).
inline constexpr std::size_t LineBufferSize = platform::MaxLineLength + 1 + WordSlack;
extern char lineBuffer[LineBufferSize];
extern Word linePos;

// The current token.
extern TokenKind tokenKind;
extern NameRef tokenName;  // identifier: its characters in the name pool, upper case
extern Word tokenValue;    // number or character constant
extern char lookAhead;     // identifier: the next non-blank if ':', '=' or '(', else a blank

void resetScanner();

// Opens the source from its start, between lines, for a new pass.
void openSource(const char* name);
void closeSource();

// Whether the source has no line left: the pass is over.
bool sourceExhausted();

void skipBlanks();
void getToken();

// Tokens left over draw 'T' and are skipped with the rest of the line.
void checkEndOfStatement();

}  // namespace as85
