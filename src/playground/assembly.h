// Assembling a source held in memory for the browser playground: the text is
// written to a file, the assembler runs on it through the entry the command
// line uses, and everything it wrote comes back as strings, byte for byte.
// The companion then reads the listing back for the Intel HEX file and for
// the list of faulty lines, as it would on the command line (with no
// --force: the page has none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace playground {

struct Assembly {
    int exitStatus = 0;
    std::string console;      // what the program printed
    std::string listing;      // the .LST file
    std::string listingName;  // its name, as the downloads name it
    std::string hex;          // the .HEX file
    std::string intelHex;          // the companion's Intel HEX, empty when it refused
    std::string intelHexRefusals;  // why it refused, "NAME.LST:LINE: why" a line
    std::string diagnostics;  // "NAME:LINE: error X: meaning", one line per faulty line
    std::optional<std::uint16_t> start;  // the absolute address after .END, if it had one
    // For each line of the listing file, from its first, the source line it
    // shows (a continuation line its statement's); 0 for the symbol table
    // and the trailer. Empty when there is no listing.
    std::vector<std::size_t> sourceLines;
};

// fileName names the source (its folder part is ignored, an empty one is
// PROG.ASM); the outputs are named after it as on the command line.
Assembly assemble(std::string_view source, std::string_view fileName);

// The assembler's run alone: the console, the listing, the hex file and the
// start; the companion's fields stay empty. For a caller that reads the
// listing itself, as the language server does.
Assembly assembleListing(std::string_view source, std::string_view fileName);

// The folder in which the files of the last assembly lie, the process's own
// under the temporary folder.
std::string workFolder();

}  // namespace playground
