#include "as85lst/diagnostics.h"

#include <algorithm>
#include <iterator>

#include "output/listing.h"

namespace as85lst {

namespace {

constexpr std::size_t MaxLineLength = 1024;  // the assembler's line buffer
constexpr char LineFeed = '\n';
constexpr char CarriageReturn = '\r';
constexpr char CtrlZ = '\x1A';

const char* meaningOf(char letter) {
    const auto* entry = std::find_if(std::begin(output::ErrorLetters), std::end(output::ErrorLetters),
                                     [letter](const output::ErrorLetter& e) { return e.letter == letter; });
    return entry != std::end(output::ErrorLetters) ? entry->meaning : "unknown error";
}

}  // namespace

std::vector<SourceLine> readSourceLines(std::string_view content) {
    std::vector<SourceLine> lines;
    std::size_t editorLine = 1;
    std::size_t pos = 0;
    while (pos < content.size()) {
        SourceLine line;
        line.editorLine = editorLine;
        while (pos < content.size() && line.text.size() < MaxLineLength) {
            char c = content[pos++];
            if (c == LineFeed) ++editorLine;
            if (c == LineFeed || c == CtrlZ) break;
            if (c != CarriageReturn) line.text += c;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::string> diagnostics(const Listing& listing, const std::string& sourceName,
                                     std::string_view sourceContent) {
    std::vector<SourceLine> source = readSourceLines(sourceContent);
    std::vector<std::string> found;
    std::size_t next = 0;  // the source line that the next statement line shows
    std::size_t editorLine = 0;
    for (const BodyLine& line : listing.lines) {
        if (!line.continuation()) {
            if (next == source.size()) {
                throw NotAListing(where(listing, line.fileLine) + "the listing goes on past the end of " + sourceName +
                                  ": it was made from another version of the source");
            }
            // The listing shows a line up to a NUL byte, if it holds one.
            const std::string& text = source[next].text;
            if (line.text != std::string_view(text).substr(0, text.find('\0'))) {
                throw NotAListing(where(listing, line.fileLine) + "does not match " + sourceName + ":" +
                                  std::to_string(source[next].editorLine) +
                                  ": the listing was made from another version of the source; assemble it again");
            }
            editorLine = source[next].editorLine;
            ++next;
        }
        if (line.errorLetter != ' ') {
            found.push_back(sourceName + ":" + std::to_string(editorLine) + ": error " + line.errorLetter + ": " +
                            meaningOf(line.errorLetter));
        }
    }
    return found;
}

}  // namespace as85lst
