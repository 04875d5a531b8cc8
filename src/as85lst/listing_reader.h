// Reading an as85 listing back: the symbol table, the listing lines with
// their fields, and the trailer with the error count. The layout is read
// column by column; anything that does not fit it is refused, so that a file
// of another kind is never taken for a program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace as85lst {

// One line after the symbol table: a source line of pass 2, or a
// continuation line of .BYTE, .WORD or .ASCII.
struct BodyLine {
    std::size_t fileLine = 0;  // line number in the listing file, from 1
    char errorLetter = ' ';    // column 1, blank when the line drew no error
    std::optional<std::uint16_t> address;  // columns 3-6
    bool sectionMark = false;              // column 7: the address is relocatable
    std::vector<std::uint8_t> bytes;       // columns 8-9, 11-12, 14-15, as many as are filled
    bool relocMark = false;                // column 16: a word of the line is relocatable or external
    std::string text;                      // column 17 on: the source line as it was read

    // A statement's further bytes stand on lines with an address but no text;
    // an empty source line has neither.
    bool continuation() const { return address.has_value() && text.empty(); }
};

// A cell of the symbol table at the head of the listing.
struct Symbol {
    std::string name;
    std::optional<std::uint16_t> value;  // nullopt for ****, a name never defined
    char kind = ' ';                     // ' ' absolute, '"' relocatable, 'E' external
    bool assigned = false;               // '=': given by an assignment, not a label
};

// Where the program starts, as the operand of .END (the last line the
// assembler read) says. The operand is read as the assembler reads an
// expression (+ - * /, parentheses, H( ) and L( ), numbers, character
// constants and absolute names of the symbol table); one the listing
// cannot give the value of exactly (the location counter, a relocatable
// or external name, a line with an error letter) gives no address but the
// reason, so that a loader can refuse it rather than guess.
struct Start {
    std::optional<std::uint16_t> address;
    std::string unreadable;  // "NAME:LINE: why"; empty when the address was read or .END has no operand
};

struct Listing {
    std::string name;  // the file's name, for messages
    std::vector<Symbol> symbols;  // in the order of the table: by name
    Start start;
    std::vector<BodyLine> lines;
    std::uint64_t errorCount = 0;   // as the trailer states it
    std::size_t countFileLine = 0;  // the trailer's line that states it
};

// The file does not have the layout of a listing; what() says where and why.
class NotAListing : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// name is used in messages only. Line ends may be CR LF, as written, or LF,
// as a checkout may have turned them.
Listing readListing(std::string_view content, const std::string& name);

// The label that names each address that has one: only absolute labels
// name an address, assigned names never do, and of two labels of one
// address the first in the table (by name) stands for it.
std::map<std::uint16_t, std::string> addressLabels(const Listing& listing);

// "NAME:LINE: " before a message about a line of the listing.
std::string where(const Listing& listing, std::size_t fileLine);

}  // namespace as85lst
