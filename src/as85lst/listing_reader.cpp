/*
 * Reads an as85 listing back into a Listing. splitLines cuts the text into lines. readListing then
 * takes symbol lines up to the first empty line, listing lines up to the next one, and a
 * three-line trailer, and checks each column against the layout constants of
 * output/listing_layout.h. Any mismatch throws NotAListing with "NAME:LINE: " in front. The start
 * address is read only after the symbols, the lines and the count are in place, because readStart
 * works from them. addressLabels then derives an address-to-name map from the finished table.
 */
#include "as85lst/listing_reader.h"

#include <algorithm>
#include <numeric>
#include <utility>

#include "as85lst/start_address.h"
#include "output/listing_layout.h"

namespace as85lst {

namespace {

using output::AddressColumn;
using output::ByteFieldColumn;
using output::BytesPerLine;
using output::ErrorColumn;
using output::ListingFieldColumns;
using output::RelocMarkColumn;
using output::SectionMarkColumn;
using output::SymbolCellAlign;
using output::SymbolCellPrefix;

// Upper case only, so a lower-case hex digit in a listing field is refused.
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Precondition: c has passed isHexDigit; 'B' gives 11.
unsigned hexValue(char c) {
    return c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>(c - 'A' + 10);
}

// Ends the scan of a name in a symbol cell: upper-case letters, digits, '$', '.' and '_'.
bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '.' || c == '_';
}

// Hex digits, all of them, or blanks, all of them; nullopt for blanks.
// Anything else clears ok, and the caller says why: the message is built
// only then, since a listing has thousands of fields.
std::optional<unsigned> hexField(std::string_view field, bool& ok) {
    // Examples: "0A3F" gives 0A3FH; "    " gives nullopt with ok set; "0A 3" clears ok, because
    // the blank is not a hex digit. An empty field also counts as all blanks.
    ok = true;
    if (field.find_first_not_of(' ') == std::string_view::npos) return std::nullopt;
    unsigned value = 0;
    for (char c : field) {
        if (!isHexDigit(c)) {
            ok = false;
            return std::nullopt;
        }
        value = value * 16 + hexValue(c);
    }
    return value;
}

// Appended to the column range that broke the rule, as in "columns 3-6 must hold...".
constexpr const char* HexDigitsOrBlanks = " must hold upper-case hex digits or blanks";

// Splits at LF and drops the CR before it. Source text never holds a CR
// (the assembler drops them as it reads), so any other CR means another kind
// of file.
std::vector<std::string_view> splitLines(std::string_view content, const std::string& name) {
    // Checked before back(), which an empty view must not be asked for.
    if (content.empty()) throw NotAListing(name + ": not an as85 listing: the file is empty");
    // With a final LF, every find below succeeds, so end is never npos and no empty piece follows
    // the last line.
    if (content.back() != '\n') {
        throw NotAListing(name + ": not an as85 listing: the last line has no line end (cut short?)");
    }
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        std::string_view line = content.substr(start, end - start);
        // Only a CR directly before the LF is a line end; any other CR is refused below.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.find('\r') != std::string_view::npos) {
            // lines.size() + 1 is this line's number, since it has not been pushed yet.
            throw NotAListing(name + ":" + std::to_string(lines.size() + 1) +
                              ": not an as85 listing: a carriage return inside a line");
        }
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// cell -> [ =] (hex4 | ****) [ "E] ' ' name; cells start at multiples of 26
// and are padded with blanks up to the next cell.
void readSymbolLine(std::string_view line, const std::string& at, std::vector<Symbol>& symbols) {
    std::size_t pos = 0;
    for (;;) {
        // The length test comes first so that && skips the column reads on a short line. Mark at
        // pos, four hex digits or **** at pos+1..pos+4, kind at pos+5, blank at pos+6.
        bool cellOk = line.size() >= pos + SymbolCellPrefix && (line[pos] == ' ' || line[pos] == '=') &&
                      (std::all_of(line.begin() + static_cast<std::ptrdiff_t>(pos + 1),
                                   line.begin() + static_cast<std::ptrdiff_t>(pos + 5), isHexDigit) ||
                       line.substr(pos + 1, 4) == "****") &&
                      (line[pos + 5] == ' ' || line[pos + 5] == '"' || line[pos + 5] == 'E') &&
                      line[pos + 6] == ' ';
        if (!cellOk) {
            throw NotAListing(at + "not an as85 listing: expected a symbol (mark, value, kind, name) in column " +
                              std::to_string(pos + 1) + " of the symbol table");
        }
        std::size_t end = pos + SymbolCellPrefix;
        while (end < line.size() && isNameChar(line[end])) ++end;
        Symbol symbol;
        symbol.name = std::string(line.substr(pos + SymbolCellPrefix, end - pos - SymbolCellPrefix));
        if (line.substr(pos + 1, 4) != "****") {
            bool ok = false;  // the cell's test above saw four hex digits
            symbol.value = static_cast<std::uint16_t>(hexField(line.substr(pos + 1, 4), ok).value_or(0));
        }
        symbol.kind = line[pos + 5];
        symbol.assigned = line[pos] == '=';
        symbols.push_back(std::move(symbol));
        // The last cell ends the line exactly; trailing blanks after it are refused below.
        if (end == line.size()) return;
        // Rounds end up to the next cell boundary; with cells of 26, an end of 31 gives 52. If a
        // name ends on a boundary, next equals end and the next cell starts there.
        std::size_t next = (end + SymbolCellAlign - 1) / SymbolCellAlign * SymbolCellAlign;
        // The gap must be blanks and another cell must follow it.
        if (line.substr(end, next - end).find_first_not_of(' ') != std::string_view::npos || next >= line.size()) {
            throw NotAListing(at + "not an as85 listing: unexpected text after the symbol in column " +
                              std::to_string(pos + 1) + " of the symbol table");
        }
        pos = next;
    }
}

BodyLine readBodyLine(std::string_view line, std::size_t fileLine, const std::string& at) {
    auto refuse = [&at](const std::string& why) { return NotAListing(at + "not an as85 listing: " + why); };
    // Guarantees that every fixed column read below lies inside the line.
    if (line.size() < ListingFieldColumns) throw refuse("a listing line has at least 16 columns of fields");
    BodyLine body;
    body.fileLine = fileLine;
    body.errorLetter = line[ErrorColumn];
    if (body.errorLetter != ' ' && output::errorMeaning(body.errorLetter) == nullptr) {
        throw refuse(std::string("'") + body.errorLetter + "' in column 1 is not an error letter");
    }
    if (line[1] != ' ') throw refuse("column 2 must be blank");
    bool ok = false;
    // hexField sets ok even for blanks, where the address stays empty.
    if (auto address = hexField(line.substr(AddressColumn, 4), ok)) body.address = static_cast<std::uint16_t>(*address);
    if (!ok) throw refuse(std::string("columns 3-6") + HexDigitsOrBlanks);
    char section = line[SectionMarkColumn];
    if (section != ' ' && section != '"') throw refuse("column 7 must be blank or '\"'");
    if (section == '"' && !body.address) throw refuse("a section mark in column 7 without an address");
    body.sectionMark = section == '"';
    for (std::size_t field = 0; field < BytesPerLine; ++field) {
        std::size_t column = ByteFieldColumn[field + 1];
        auto name = [column] { return "columns " + std::to_string(column + 1) + "-" + std::to_string(column + 2); };
        auto value = hexField(line.substr(column, 2), ok);
        if (!ok) throw refuse(name() + HexDigitsOrBlanks);
        // The column before each later byte field is a separator and must be blank.
        if (field > 0 && line[column - 1] != ' ') throw refuse("column " + std::to_string(column) + " must be blank");
        if (!value) continue;
        // Bytes fill the fields from the left, so field i holds the byte at
        // the address plus i; a gap would leave that unknown.
        if (body.bytes.size() != field) throw refuse(name() + " hold a byte after an empty field");
        if (!body.address) throw refuse(name() + " hold a byte on a line without an address");
        body.bytes.push_back(static_cast<std::uint8_t>(*value));
    }
    char reloc = line[RelocMarkColumn];
    if (reloc != ' ' && reloc != '"') throw refuse("column 16 must be blank or '\"'");
    if (reloc == '"' && body.bytes.empty()) throw refuse("a relocation mark in column 16 without bytes");
    body.relocMark = reloc == '"';
    // May be empty; with an address, that makes the line a continuation.
    body.text = std::string(line.substr(ListingFieldColumns));
    return body;
}

// " No errors.", or the count right-aligned in its field and " errors.".
std::optional<std::uint64_t> readCount(std::string_view line) {
    if (line == " No errors.") return 0;
    constexpr std::string_view Suffix = " errors.";
    // Requires at least one character before the suffix.
    if (line.size() <= Suffix.size() || line.substr(line.size() - Suffix.size()) != Suffix) return std::nullopt;
    std::string_view number = line.substr(0, line.size() - Suffix.size());
    // A number part of all blanks gives npos, which the clamp turns into an empty digits view.
    std::size_t digitsAt = std::min(number.find_first_not_of(' '), number.size());
    std::string_view digits = number.substr(digitsAt);
    // The number part is exactly ErrorCountWidth wide, or as wide as its digits when they overflow
    // that width.
    bool aligned = number.size() == std::max(digits.size(), std::size_t{output::ErrorCountWidth});
    // Nineteen digits at most keep the sum below 2^64. A leading 0 is refused, since zero is
    // written only as " No errors.".
    if (digits.empty() || !aligned || digits.size() > 19 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    // "12" accumulates as 0*10+1 = 1, then 1*10+2 = 12.
    return std::accumulate(digits.begin(), digits.end(), std::uint64_t{0},
                           [](std::uint64_t count, char c) { return count * 10 + static_cast<std::uint64_t>(c - '0'); });
}

}  // namespace

std::string where(const Listing& listing, std::size_t fileLine) {
    return listing.name + ":" + std::to_string(fileLine) + ": ";
}

Listing readListing(std::string_view content, const std::string& name) {
    Listing listing;
    listing.name = name;
    std::vector<std::string_view> lines = splitLines(content, name);
    // Turns a 0-based index into a 1-based line number.
    auto at = [&listing](std::size_t index) { return where(listing, index + 1); };

    // The symbol table runs up to the first empty line; every listing line
    // has its 16 columns of fields, so the next empty line opens the trailer.
    std::size_t i = 0;
    while (i < lines.size() && !lines[i].empty()) {
        readSymbolLine(lines[i], at(i), listing.symbols);
        ++i;
    }
    // Without an empty line there is no body and no trailer.
    if (i == lines.size()) {
        throw NotAListing(name + ": not an as85 listing: no empty line ends the symbol table");
    }
    // Skips the empty line that ends the table.
    ++i;
    // Every body line has at least 16 columns, so an empty line can only end the body.
    for (; i < lines.size() && !lines[i].empty(); ++i) {
        listing.lines.push_back(readBodyLine(lines[i], i + 1, at(i)));
        // Only the first body line is tested; later continuation lines follow a statement.
        if (listing.lines.size() == 1 && listing.lines.front().continuation()) {
            throw NotAListing(at(i) + "not an as85 listing: a continuation line (address, no text) before any statement");
        }
    }

    // Trailer: an empty line, the count, an empty line, and nothing after.
    if (i + 3 != lines.size() || !lines[i + 2].empty()) {
        throw NotAListing(name + ": not an as85 listing: it does not end with the trailer "
                                 "(empty line, error count, empty line)");
    }
    std::optional<std::uint64_t> count = readCount(lines[i + 1]);
    if (!count) {
        throw NotAListing(at(i + 1) + "not an as85 listing: expected \" No errors.\" or the number of errors");
    }
    listing.errorCount = *count;
    // readStart reads the symbols and lines set above, so it must come after them.
    listing.start = readStart(listing);
    // The count sits at index i+1, which is file line i+2.
    listing.countFileLine = i + 2;

    std::uint64_t lettered = static_cast<std::uint64_t>(std::count_if(
        listing.lines.begin(), listing.lines.end(), [](const BodyLine& line) { return line.errorLetter != ' '; }));
    // Each error letter stands for one counted error, so the two numbers must agree.
    if (lettered != *count) {
        throw NotAListing(at(i + 1) + "not an as85 listing: the trailer counts " + std::to_string(*count) +
                          " errors but " + std::to_string(lettered) + " lines carry an error letter");
    }
    return listing;
}

std::map<std::uint16_t, std::string> addressLabels(const Listing& listing) {
    std::map<std::uint16_t, std::string> labels;
    for (const Symbol& symbol : listing.symbols) {
        // Table order is by name and emplace keeps the first, so for BEGIN and START both at
        // 2000H, BEGIN names it.
        if (symbol.value && symbol.kind == ' ' && !symbol.assigned) labels.emplace(*symbol.value, symbol.name);
    }
    return labels;
}

}  // namespace as85lst
