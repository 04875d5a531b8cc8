// Editor diagnostics from a listing: one "SOURCE:LINE: error X: meaning" per
// listing line with an error letter, LINE being the line of the source file
// that produced it, as editors count lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "as85lst/listing_reader.h"

namespace as85lst {

// A line as the assembler reads it, by the reader's own rule
// (platform/source_file.h). editorLine is the line, counted by line feeds,
// on which it begins.
struct SourceLine {
    std::size_t editorLine = 0;
    std::string text;
};
std::vector<SourceLine> readSourceLines(std::string_view content);

// Each listing line that is not a continuation line belongs to the next
// line the assembler read; its text must be that line's, or the listing is
// refused (NotAListing) as made from another version of the source.
// Returns the editor line of each of listing.lines, a continuation line's
// being its statement's.
std::vector<std::size_t> editorLinesOf(const Listing& listing, const std::string& sourceName,
                                       std::string_view sourceContent);

// One faulty line: its error letter and the message, or, with letter '\0',
// the note that the source looks written for an Intel-style assembler.
struct LineDiagnostic {
    std::size_t editorLine = 0;
    char letter = '\0';
    std::string message;
};

// One per error letter, on the editor line of editorLinesOf, then the note.
std::vector<LineDiagnostic> lineDiagnostics(const Listing& listing, const std::string& sourceName,
                                            std::string_view sourceContent);

// One of them as "SOURCE:LINE: error X: message" or "SOURCE:LINE: note: ...".
std::string diagnosticText(const std::string& sourceName, const LineDiagnostic& found);

// All of them so.
std::vector<std::string> diagnostics(const Listing& listing, const std::string& sourceName,
                                     std::string_view sourceContent);

}  // namespace as85lst
