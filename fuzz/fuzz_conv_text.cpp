// libFuzzer entry for the converter on arbitrary text: the first byte picks
// the dialect (Intel, CP/M, MACRO-80), the rest is the source. Its rules:
// every refusal names a line the source has; a conversion writes one line
// for each source line, and every line a macro or a repeated block
// generates names a source line; and what it writes assembles without an
// error letter, with a well-formed listing (invariants.h).
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "as85conv/convert.h"
#include "invariants.h"

namespace {

constexpr const char* Target = "conv_text";

// Lines end at a line feed, or at a carriage return in a text without line
// feeds (a CR-only file); a Ctrl-Z ends the text; a last line without its
// end still counts.
std::size_t lineCount(std::string_view text) {
    text = text.substr(0, text.find('\x1A'));
    const char end =
        text.find('\n') == std::string_view::npos && text.find('\r') != std::string_view::npos ? '\r' : '\n';
    auto count = static_cast<std::size_t>(std::count(text.begin(), text.end(), end));
    return count + (!text.empty() && text.back() != end ? 1 : 0);
}

// A line that a macro or a repeated block generated ends in a comment
// "; line N, NAME on line M", M the source line that expanded it; 0 for any
// other line.
std::size_t expandedFrom(std::string_view line) {
    const std::size_t comment = line.rfind("\t; line ");
    const std::size_t on = line.rfind(" on line ");
    if (comment == std::string_view::npos || on == std::string_view::npos || on < comment) return 0;
    std::size_t number = 0;
    for (char c : line.substr(on + 9)) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    return number;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr as85conv::Dialect Dialects[] = {as85conv::Dialect::Intel, as85conv::Dialect::Cpm,
                                              as85conv::Dialect::M80};
    if (size == 0) return 0;
    const as85conv::Dialect dialect = Dialects[data[0] % 3];
    const std::string_view source(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::size_t lines = lineCount(source);

    const as85conv::Conversion conversion = as85conv::convert(source, dialect);
    for (const as85conv::Refused& refused : conversion.refused) {
        if (refused.line < 1 || refused.line > std::max<std::size_t>(lines, 1)) {
            as85fuzz::fail(Target, "refusal on line " + std::to_string(refused.line) + " of a source of " +
                                       std::to_string(lines) + " lines: " + refused.reason);
        }
    }
    if (!conversion.refused.empty()) return 0;

    std::size_t written = 0;
    for (std::size_t start = 0; start < conversion.text.size();) {
        std::size_t end = std::min(conversion.text.find('\n', start), conversion.text.size());
        std::string_view line = std::string_view(conversion.text).substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t from = expandedFrom(line);
        if (from == 0) ++written;
        if (from > lines) as85fuzz::fail(Target, "a generated line names line " + std::to_string(from));
        start = end + 1;
    }
    if (written != lines) {
        as85fuzz::fail(Target, std::to_string(lines) + " source lines became " + std::to_string(written));
    }
    const as85fuzz::Outcome assembled = as85fuzz::assembleBytes(conversion.text, as85fuzz::workFolder());
    const std::string fault = as85fuzz::checkInvariants(assembled);
    if (!fault.empty()) as85fuzz::fail(Target, "the conversion's listing: " + fault);
    if (assembled.console.find(" No errors.") == std::string::npos) {
        as85fuzz::fail(Target, "the conversion assembles with errors:\n" + assembled.listing);
    }
    return 0;
}
