#include "as85sim/source_map.h"

#include <vector>

#include "as85lst/diagnostics.h"

namespace as85sim {

namespace {

// A statement line that placed bytes: continuation lines carry more of its
// bytes, and a line without bytes (a label alone, .ORG) runs nothing.
bool placesBytes(const as85lst::BodyLine& line) {
    return line.address && !line.bytes.empty() && !line.continuation();
}

}  // namespace

SourceMap SourceMap::ofListing(const as85lst::Listing& listing) {
    SourceMap map;
    for (const as85lst::BodyLine& line : listing.lines) {
        if (placesBytes(line)) map.add(line.fileLine, *line.address);
    }
    return map;
}

SourceMap SourceMap::ofSource(const as85lst::Listing& listing, const std::string& sourceName,
                              std::string_view source) {
    const std::vector<std::size_t> editorLines = as85lst::editorLinesOf(listing, sourceName, source);
    SourceMap map;
    for (std::size_t i = 0; i < listing.lines.size(); ++i) {
        if (placesBytes(listing.lines[i])) map.add(editorLines[i], *listing.lines[i].address);
    }
    return map;
}

SourceMap SourceMap::ofConverted(const as85lst::Listing& listing, const std::string& sourceName,
                                 const as85conv::Conversion& conversion) {
    const SourceMap converted = ofSource(listing, sourceName, conversion.text);
    SourceMap map;
    // In the converted text's order, so that a user's line stands for the
    // first of the statements it became.
    for (const auto& [line, address] : converted.addresses_) map.add(as85conv::sourceLineOf(conversion, line), address);
    return map;
}

// The first statement of a line stands for it; a source line is one
// statement, but a line of more than 1024 characters is read as two.
void SourceMap::add(std::size_t line, std::uint16_t address) {
    lines_.emplace(address, line);
    addresses_.emplace(line, address);
}

std::optional<std::size_t> SourceMap::lineAt(std::uint16_t address) const {
    auto found = lines_.find(address);
    if (found == lines_.end()) return std::nullopt;
    return found->second;
}

std::optional<SourceMap::Placed> SourceMap::breakpointFor(std::size_t line) const {
    auto found = addresses_.lower_bound(line);
    if (found == addresses_.end()) return std::nullopt;
    return Placed{found->first, found->second};
}

}  // namespace as85sim
