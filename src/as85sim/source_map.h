// Where each statement with bytes stands, for a debugger that shows the
// file the user wrote: a line of that file and the address its bytes begin
// at, both ways. The file is the source the listing was made from, its lines
// counted as editors count them, or the listing itself when that is what
// the user debugs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "as85conv/convert.h"
#include "as85lst/listing_reader.h"

namespace as85sim {

class SourceMap {
public:
    // The listing's own lines.
    static SourceMap ofListing(const as85lst::Listing& listing);
    // The lines of the source the listing was made from; refused
    // (as85lst::NotAListing) when the listing was made from another version.
    static SourceMap ofSource(const as85lst::Listing& listing, const std::string& sourceName, std::string_view source);
    // The lines of the user's source that the converter turned into the
    // source the listing was made from: each statement on the line its
    // converted line stands for.
    static SourceMap ofConverted(const as85lst::Listing& listing, const std::string& sourceName,
                                 const as85conv::Conversion& conversion);

    // The line of the statement whose bytes begin at address.
    std::optional<std::size_t> lineAt(std::uint16_t address) const;

    // A breakpoint asked for on a line goes to the first statement with
    // bytes on it or after it: a label, a comment or a blank line before
    // the code stops at that code.
    struct Placed {
        std::size_t line;
        std::uint16_t address;
    };
    std::optional<Placed> breakpointFor(std::size_t line) const;

private:
    void add(std::size_t line, std::uint16_t address);

    std::map<std::uint16_t, std::size_t> lines_;      // by address
    std::map<std::size_t, std::uint16_t> addresses_;  // by line
};

}  // namespace as85sim
