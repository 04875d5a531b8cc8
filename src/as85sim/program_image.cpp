#include "as85sim/program_image.h"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "as85lst/listing_reader.h"
#include "as85lst/memory_image.h"
#include "as85sim/numbers.h"

namespace as85sim {

namespace {

constexpr std::size_t SymbolCellWidth = 26;  // symbol cells start at multiples of this
constexpr std::size_t SymbolNameAt = 7;      // after mark, four digits, kind mark and a blank

bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' || c == '.' || c == '_';
}

void place(ProgramImage& image, std::uint16_t address, std::uint8_t value) {
    image.memory[address] = value;
    if (!image.lowest || address < *image.lowest) image.lowest = address;
}

// The symbol table at the head of a listing whose layout the reader has
// already accepted: cells of [ =] value kind ' ' name. Only absolute values
// name an address; the first label of an address (labels come in name
// order) stands for it in traces, assigned names never do.
void readSymbols(std::string_view content, ProgramImage& image) {
    std::size_t lineStart = 0;
    while (lineStart < content.size()) {
        std::size_t lineEnd = content.find('\n', lineStart);
        std::string_view line = content.substr(lineStart, lineEnd - lineStart);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) return;
        for (std::size_t pos = 0; pos + SymbolNameAt < line.size();) {
            std::size_t end = pos + SymbolNameAt;
            while (end < line.size() && isNameChar(line[end])) ++end;
            std::string name(line.substr(pos + SymbolNameAt, end - pos - SymbolNameAt));
            std::optional<std::uint32_t> value = readNumber(line.substr(pos + 1, 4), 0xFFFF);
            if (value && line[pos + 5] == ' ') {
                auto address = static_cast<std::uint16_t>(*value);
                image.symbols.emplace(name, address);
                if (line[pos] != '=') image.labels.emplace(address, name);
            }
            pos = (end + SymbolCellWidth - 1) / SymbolCellWidth * SymbolCellWidth;
        }
        lineStart = lineEnd + 1;
    }
}

// .END's operand, when it is a name of the symbol table or a number: the
// source's own word for where the program starts.
std::optional<std::uint16_t> endOperand(const as85lst::Listing& listing, const ProgramImage& image) {
    for (const as85lst::BodyLine& line : listing.lines) {
        std::string text;
        for (char c : line.text.substr(0, line.text.find(';'))) {
            text += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        std::size_t at = text.find(".END");
        if (at == std::string::npos) continue;
        bool wordStart = at == 0 || text[at - 1] == ' ' || text[at - 1] == '\t' || text[at - 1] == ':';
        std::size_t operandAt = text.find_first_not_of(" \t", at + 4);
        if (!wordStart || operandAt == at + 4) continue;
        if (operandAt == std::string::npos) return std::nullopt;
        std::size_t operandEnd = text.find_last_not_of(" \t") + 1;
        std::string operand = text.substr(operandAt, operandEnd - operandAt);
        if (auto symbol = image.symbols.find(operand); symbol != image.symbols.end()) return symbol->second;
        if (!operand.empty() && operand[0] >= '0' && operand[0] <= '9') {
            if (auto value = readNumber(operand, 0xFFFF)) return static_cast<std::uint16_t>(*value);
        }
        return std::nullopt;
    }
    return std::nullopt;
}

unsigned hexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return 16;
}

}  // namespace

ProgramImage loadListing(std::string_view content, const std::string& name, bool allowErrors) {
    as85lst::Listing listing;
    try {
        listing = as85lst::readListing(content, name);
    } catch (const as85lst::NotAListing& error) {
        throw LoadError(error.what());
    }
    as85lst::MemoryImage placed = as85lst::placeBytes(listing, allowErrors);
    if (!placed.refusals.empty()) {
        std::string message;
        for (const std::string& refusal : placed.refusals) {
            if (!message.empty()) message += '\n';
            message += refusal;
        }
        throw LoadError(message);
    }
    ProgramImage image;
    for (const as85lst::PlacedByte& byte : placed.bytes) place(image, byte.address, byte.value);
    for (const as85lst::BodyLine& line : listing.lines) {
        if (!line.bytes.empty() && !line.continuation()) image.statements.insert(*line.address);
    }
    readSymbols(content, image);
    image.start = endOperand(listing, image);
    return image;
}

// record -> ':' count address type data checksum, all hex pairs; the
// checksum makes the sum of the record's bytes 0 modulo 256.
ProgramImage loadIntelHex(std::string_view content, const std::string& name) {
    ProgramImage image;
    std::uint32_t base = 0;  // from extended segment (02) or linear (04) address records
    std::size_t lineNumber = 0;
    for (std::size_t lineStart = 0; lineStart < content.size();) {
        std::size_t lineEnd = std::min(content.find('\n', lineStart), content.size());
        std::string_view line = content.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        ++lineNumber;
        const std::string at = name + ":" + std::to_string(lineNumber) + ": ";
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        if (line.empty()) continue;
        if (line[0] != ':') throw LoadError(at + "not Intel HEX: a record starts with ':'");
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 1; i + 1 < line.size(); i += 2) {
            unsigned high = hexDigit(line[i]);
            unsigned low = hexDigit(line[i + 1]);
            if (high > 15 || low > 15) throw LoadError(at + "not Intel HEX: a record holds hex digits only");
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        }
        if (line.size() % 2 == 0 || bytes.size() < 5 || bytes.size() != 5u + bytes[0]) {
            throw LoadError(at + "the record's length does not match its byte count");
        }
        if (std::accumulate(bytes.begin(), bytes.end(), 0U) % 256 != 0) throw LoadError(at + "wrong checksum");
        const std::uint8_t type = bytes[3];
        const auto address = static_cast<std::uint32_t>(bytes[1] << 8 | bytes[2]);
        const std::uint8_t* data = bytes.data() + 4;
        const auto word = [data](std::size_t i) { return static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]); };
        switch (type) {
            case 0x00:
                for (std::uint32_t i = 0; i < bytes[0]; ++i) {
                    if (base + address + i >= MemorySize) {
                        throw LoadError(at + "data above FFFFH, outside the 64K the processor addresses");
                    }
                    place(image, static_cast<std::uint16_t>(base + address + i), data[i]);
                }
                break;
            case 0x01:
                return image;
            case 0x02:
            case 0x04:
                if (bytes[0] != 2) throw LoadError(at + "an extended address record holds two bytes");
                base = type == 0x02 ? word(0) * 16 : word(0) << 16;
                break;
            case 0x03:
            case 0x05: {
                if (bytes[0] != 4) throw LoadError(at + "a start address record holds four bytes");
                std::uint32_t start = type == 0x03 ? word(0) * 16 + word(2) : word(0) << 16 | word(2);
                if (start >= MemorySize) throw LoadError(at + "a start address above FFFFH");
                image.start = static_cast<std::uint16_t>(start);
                break;
            }
            default:
                throw LoadError(at + "unknown record type " + hex2(type));
        }
    }
    throw LoadError(name + ": no end-of-file record (:00000001FF): the file is cut short");
}

ProgramImage loadBinary(std::string_view content, const std::string& name, std::uint16_t at) {
    if (at + content.size() > MemorySize) {
        throw LoadError(name + ": " + std::to_string(content.size()) + " bytes loaded at " + hex4(at) +
                        "H run past FFFFH");
    }
    ProgramImage image;
    for (std::size_t i = 0; i < content.size(); ++i) {
        place(image, static_cast<std::uint16_t>(at + i), static_cast<std::uint8_t>(content[i]));
    }
    return image;
}

}  // namespace as85sim
