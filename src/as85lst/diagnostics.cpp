/*
 * Turns a listing and the source it was assembled from into editor diagnostics. readSourceLines
 * cuts the source as the assembler reads it while counting line feeds. editorLinesOf then pairs
 * each statement line of the listing with the next of those lines, refusing any mismatch, which
 * gives every listing line an editor line number. lineDiagnostics makes one entry per error
 * letter, worded by explanation from the statement's text and the undefined names, and may add one
 * Intel-style note; diagnosticText and diagnostics turn the entries into text.
 */
#include "as85lst/diagnostics.h"

#include <algorithm>
#include <iterator>
#include <set>

#include "as85lst/explanations.h"
#include "platform/source_file.h"

namespace as85lst {

namespace {

// The names the listing's symbol table shows as never defined (****).
std::set<std::string> undefinedNames(const Listing& listing) {
    std::set<std::string> names;
    for (const Symbol& symbol : listing.symbols) {
        // A symbol with no value is one the table shows as never defined; the set keeps each name
        // once.
        if (!symbol.value) names.insert(symbol.name);
    }
    return names;
}

}  // namespace

std::vector<SourceLine> readSourceLines(std::string_view content) {
    std::vector<SourceLine> lines;
    // Counts from 1 and goes up on each line feed byte, whatever its class, so the line begun
    // after it carries the next number.
    std::size_t editorLine = 1;
    std::size_t pos = 0;
    while (pos < content.size()) {
        SourceLine line;
        line.editorLine = editorLine;
        // A line that reaches MaxLineLength ends there; the rest becomes the next SourceLine with
        // the same editorLine, since no line feed was read. Bytes that are neither Text nor
        // EndsLine are dropped.
        while (pos < content.size() && line.text.size() < platform::MaxLineLength) {
            auto c = static_cast<unsigned char>(content[pos++]);
            if (c == platform::LineFeed) ++editorLine;  // as editors count lines
            platform::SourceByte kind = platform::classifySourceByte(c);
            if (kind == platform::SourceByte::EndsLine) break;
            if (kind == platform::SourceByte::Text) line.text += static_cast<char>(c);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::size_t> editorLinesOf(const Listing& listing, const std::string& sourceName,
                                       std::string_view sourceContent) {
    std::vector<SourceLine> source = readSourceLines(sourceContent);
    std::vector<std::size_t> editorLines;
    editorLines.reserve(listing.lines.size());
    std::size_t next = 0;  // the source line that the next statement line shows
    // A continuation line before any statement line keeps this 0.
    std::size_t editorLine = 0;
    for (const BodyLine& line : listing.lines) {
        if (!line.continuation()) {
            // Source lines left over after the listing ends are not checked; only a listing that
            // goes on past the source is refused.
            if (next == source.size()) {
                throw NotAListing(where(listing, line.fileLine) + "the listing goes on past the end of " + sourceName +
                                  ": it was made from another version of the source");
            }
            // The listing shows a line up to a NUL byte, if it holds one.
            const std::string& text = source[next].text;
            // With no NUL, find gives npos and the whole text is compared.
            if (line.text != std::string_view(text).substr(0, text.find('\0'))) {
                throw NotAListing(where(listing, line.fileLine) + "does not match " + sourceName + ":" +
                                  std::to_string(source[next].editorLine) +
                                  ": the listing was made from another version of the source; assemble it again");
            }
            editorLine = source[next].editorLine;
            ++next;
        }
        editorLines.push_back(editorLine);
    }
    return editorLines;
}

std::vector<LineDiagnostic> lineDiagnostics(const Listing& listing, const std::string& sourceName,
                                            std::string_view sourceContent) {
    const std::vector<std::size_t> lineOf = editorLinesOf(listing, sourceName, sourceContent);
    std::vector<LineDiagnostic> found;
    std::vector<std::string_view> statements;  // the text of each statement line
    std::vector<std::size_t> editorLines;      // and the editor's line it is on
    const std::set<std::string> undefined = undefinedNames(listing);
    for (std::size_t i = 0; i < listing.lines.size(); ++i) {
        const BodyLine& line = listing.lines[i];
        if (!line.continuation()) {
            statements.push_back(line.text);
            editorLines.push_back(lineOf[i]);
        }
        if (line.errorLetter != ' ') {
            // An error on a continuation line is explained from its statement's text, the last one
            // pushed.
            found.push_back({lineOf[i], line.errorLetter, explanation(line.errorLetter, statements.back(), undefined)});
        }
    }
    std::size_t first = 0;
    // The note is sought only when some line has an error letter, so a source with no errors never
    // gets one. first is an index into statements, hence editorLines[first].
    std::string note = found.empty() ? std::string() : intelStyleNote(statements, first);
    if (!note.empty()) found.push_back({editorLines[first], '\0', note});
    return found;
}

std::string diagnosticText(const std::string& sourceName, const LineDiagnostic& found) {
    // With source prog.asm, {12, 'U', "msg"} gives "prog.asm:12: error U: msg", and letter '\0'
    // gives "prog.asm:12: note: msg".
    std::string line = sourceName + ":" + std::to_string(found.editorLine) + ": ";
    if (found.letter == '\0') {
        line += "note";
    } else {
        line += "error ";
        line += found.letter;
    }
    line += ": ";
    line += found.message;
    return line;
}

std::vector<std::string> diagnostics(const Listing& listing, const std::string& sourceName,
                                     std::string_view sourceContent) {
    const std::vector<LineDiagnostic> found = lineDiagnostics(listing, sourceName, sourceContent);
    std::vector<std::string> lines;
    std::transform(found.begin(), found.end(), std::back_inserter(lines),
                   [&sourceName](const LineDiagnostic& line) { return diagnosticText(sourceName, line); });
    return lines;
}

}  // namespace as85lst
