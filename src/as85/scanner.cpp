#include "as85/scanner.h"

#include <array>
#include <cstdint>
#include <iterator>

#include "output/listing.h"
#include "symbolta/symbol_table.h"
#include "types/words.h"

namespace as85 {

// Scanner state, deliberately module-wide: every parser reads the one current
// token and advances it with getToken.
char lineBuffer[LineBufferSize];  // the current line and its NUL
Word linePos = 0;                              // next character to scan
TokenKind tokenKind = EndOfStatement;
NameRef tokenName{0, 0};
Word tokenValue = 0;
char lookAhead = ' ';

namespace {

bool exhausted = false;  // the reader has delivered the file's last line

enum CharClass : std::uint8_t {
    IdentStart = 1 << 0,
    NumberStart = 1 << 1,
    NumberChars = 1 << 2,
    DecimalDigits = 1 << 3,
    RadixSuffixes = 1 << 4,
    Blank = 1 << 5,
};

constexpr std::array<std::uint8_t, 256> CharClasses = [] {
    std::array<std::uint8_t, 256> classes{};
    for (std::size_t c = 'A'; c <= 'Z'; ++c) classes[c] |= IdentStart;
    for (std::size_t c = 'a'; c <= 'z'; ++c) classes[c] |= IdentStart;
    classes['$'] |= IdentStart;
    classes['.'] |= IdentStart;
    classes['_'] |= IdentStart;
    for (std::size_t c = '0'; c <= '9'; ++c) classes[c] |= NumberStart | NumberChars | DecimalDigits;
    for (std::size_t c = 'A'; c <= 'F'; ++c) classes[c] |= NumberChars;
    for (std::size_t c = 'a'; c <= 'f'; ++c) classes[c] |= NumberChars;
    // Exact case: a lower-case h or q is not a suffix but the next token.
    classes['#'] |= RadixSuffixes;
    classes['.'] |= RadixSuffixes;
    classes['H'] |= RadixSuffixes;
    classes['Q'] |= RadixSuffixes;
    classes[' '] |= Blank;
    classes['\t'] |= Blank;
    return classes;
}();

constexpr bool identStartsAreNameChars() {
    for (std::size_t c = 0; c < 256; ++c) {
        if ((CharClasses[c] & IdentStart) && !symbolta::NameChars[c]) return false;
    }
    return true;
}
static_assert(identStartsAreNameChars(), "an identifier's first character must also continue it");

constexpr char FormFeed = 0x0C;

// An identifier's look-ahead for each next character: the character itself
// for ':', '=' and '(', which make labels, assignments and the H( ) and L( )
// forms, a blank for every other.
constexpr std::array<char, 256> LookAheads = [] {
    std::array<char, 256> table{};
    table.fill(' ');
    table[':'] = ':';
    table['='] = '=';
    table['('] = '(';
    return table;
}();

bool is(char c, CharClass charClass) {
    return (CharClasses[static_cast<unsigned char>(c)] & charClass) != 0;
}

// Whether the eight characters at p are all blanks or tabs. The line's NUL is
// neither, so a run of such words never passes the line's end.
bool eightBlanks(const char* p) {
    std::uint64_t word = loadLittleEndian(p, std::end(lineBuffer));
    return (zeroBytes(word ^ (std::uint64_t{' '} * EveryByte)) | zeroBytes(word ^ (std::uint64_t{'\t'} * EveryByte)))
           == HighBits;
}

// The blanks that indent a line or align a comment come in long stretches,
// skipped eight at a time.
[[gnu::noinline]] Word skipBlankRun(Word pos) {
    while (eightBlanks(lineBuffer + pos)) pos = static_cast<Word>(pos + 8);
    while (is(lineBuffer[pos], Blank)) ++pos;
    return pos;
}

// number -> digit { digit } [ '#' | 'Q' | '.' | 'H' ]
// The digit run is read first to find the radix its suffix chooses;
// hexadecimal is the default, so 1B is a number and B is a digit. Every digit
// counts with its hexadecimal value whatever the radix: 19Q is 17.
void scanNumber() {
    Word first = static_cast<Word>(linePos - 1);
    Word end = first;
    while (is(lineBuffer[end], NumberChars)) ++end;
    char suffix = lineBuffer[end];
    unsigned radix = suffix == '#' ? 2 : suffix == 'Q' ? 8 : suffix == '.' ? 10 : 16;
    Word value = 0;
    for (Word i = first; i < end; ++i) {
        auto c = static_cast<unsigned char>(lineBuffer[i]);
        unsigned digit = is(static_cast<char>(c), DecimalDigits) ? c - '0' : (c & ~0x20u) - 55;
        value = static_cast<Word>(value * radix + digit);
    }
    linePos = end;
    if (is(suffix, RadixSuffixes)) ++linePos;
    tokenValue = value;
}

// character -> "'" any-character "'"
// The character is taken as it is, blank, ';' and apostrophe included; the
// line's end is never stepped over.
void scanCharacter() {
    auto c = static_cast<unsigned char>(lineBuffer[linePos]);
    tokenValue = c;
    if (c != '\0') ++linePos;
    if (lineBuffer[linePos] == '\'') {
        ++linePos;
    } else {
        output::setError('\'');
    }
}

void readLine() {
    output::resetListingLine();
    if (!platform::readSourceLine(lineBuffer)) exhausted = true;
}

}  // namespace

void resetScanner() {
    lineBuffer[0] = '\0';
    linePos = 0;
    tokenKind = EndOfStatement;
    tokenName = NameRef{0, 0};
    tokenValue = 0;
    lookAhead = ' ';
    exhausted = false;
}

void openSource(const char* name) {
    resetScanner();
    platform::openSourceFile(name);
}

void closeSource() {
    platform::closeSourceFile();
}

bool sourceExhausted() {
    return exhausted;
}

void skipBlanks() {
    // Most stretches are no blank or one: those cost a test or two here.
    Word pos = linePos;
    if (!is(lineBuffer[pos], Blank)) return;
    linePos = is(lineBuffer[pos + 1], Blank) ? skipBlankRun(pos) : static_cast<Word>(pos + 1);
}

void getToken() {
    if (tokenKind == EndOfStatement) {
        readLine();
        linePos = 0;
    }
    skipBlanks();
    char c = lineBuffer[linePos++];
    if (c == ';' || c == FormFeed) {
        tokenKind = EndOfStatement;  // the rest of the line is never scanned
    } else if (is(c, IdentStart)) {
        --linePos;
        tokenName = symbolta::captureName(lineBuffer, linePos);
        tokenKind = Identifier;
        skipBlanks();
        lookAhead = LookAheads[static_cast<unsigned char>(lineBuffer[linePos])];
    } else if (is(c, NumberStart)) {
        scanNumber();
        tokenKind = Number;
    } else if (c == '\'') {
        scanCharacter();
        tokenKind = Number;
    } else {
        // Punctuation is its own kind; the line's NUL gives EndOfStatement.
        tokenKind = static_cast<TokenKind>(c);
    }
}

void checkEndOfStatement() {
    if (tokenKind != EndOfStatement) {
        output::setError('T');
        tokenKind = EndOfStatement;
    }
}

}  // namespace as85
