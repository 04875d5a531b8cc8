/*
 * Writes and reads Intel HEX for a 64K address space. intelHex packs placed bytes into data
 * records of consecutive addresses, then writes an optional start record and the end-of-file
 * record, each built by putRecord with its checksum. readIntelHex works through the text a line at
 * a time: recordBytes checks each record's form, length and checksum. The record type then places
 * data under the current extended base, moves that base, sets the start address or ends the read.
 */
#include "as85lst/intel_hex.h"

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <vector>

#include "output/listing.h"

namespace as85lst {

namespace {

constexpr std::size_t MaxRecordBytes = 16;
constexpr std::size_t AddressSpace = 0x10000;
constexpr std::uint8_t DataRecord = 0x00;
constexpr std::uint8_t EndOfFileRecord = 0x01;
constexpr std::uint8_t ExtendedSegmentRecord = 0x02;
constexpr std::uint8_t StartSegmentRecord = 0x03;
constexpr std::uint8_t ExtendedLinearRecord = 0x04;
constexpr std::uint8_t StartLinearRecord = 0x05;

void putHexByte(std::string& out, std::uint8_t value) {
    char digits[2];
    output::formatHexByte(value, digits, 0);
    out.append(digits, 2);
}

// : count address type data checksum, where the checksum makes the sum of
// all the record's bytes 0 modulo 256.
void putRecord(std::string& out, std::uint16_t address, std::uint8_t type, const std::vector<std::uint8_t>& data) {
    const std::uint8_t header[] = {static_cast<std::uint8_t>(data.size()), static_cast<std::uint8_t>(address >> 8),
                                   static_cast<std::uint8_t>(address & 0xFF), type};
    unsigned sum = 0;
    out += ':';
    for (std::uint8_t b : header) {
        putHexByte(out, b);
        sum += b;
    }
    for (std::uint8_t b : data) {
        putHexByte(out, b);
        sum += b;
    }
    // Two's complement of the sum's low byte; the outer mask turns 0x100 into 0. For the end
    // record, bytes 00 00 00 01 sum to 1 and the checksum is FF, giving :00000001FF.
    putHexByte(out, static_cast<std::uint8_t>((0x100 - (sum & 0xFF)) & 0xFF));
    out += "\r\n";
}

unsigned hexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    // 16 marks a character that is not a hex digit; recordBytes refuses anything above 15.
    return 16;
}

std::string hexText(std::uint32_t value, int digits) {
    std::string text;
    // Upper-case digits, most significant first, padded to digits: hexText(0x1A3, 4) is "01A3".
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) text += "0123456789ABCDEF"[(value >> shift) & 0xF];
    return text;
}

// The record's bytes, count to checksum, once its form and checksum hold.
std::vector<std::uint8_t> recordBytes(std::string_view line, const std::string& at) {
    if (line[0] != ':') throw NotIntelHex(at + "not Intel HEX: a record starts with ':'");
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 1; i + 1 < line.size(); i += 2) {
        unsigned high = hexDigit(line[i]);
        unsigned low = hexDigit(line[i + 1]);
        if (high > 15 || low > 15) throw NotIntelHex(at + "not Intel HEX: a record holds hex digits only");
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    // An even line length leaves an odd count of hex characters after ':', whose last one the loop
    // never read. Five bytes are the least a record has: count, two address bytes, type and
    // checksum, plus count data bytes.
    if (line.size() % 2 == 0 || bytes.size() < 5 || bytes.size() != 5u + bytes[0]) {
        throw NotIntelHex(at + "the record's length does not match its byte count");
    }
    // The sum of every byte, checksum included, must be 0 modulo 256: 00+00+00+01+FF is 0x100.
    if (std::accumulate(bytes.begin(), bytes.end(), 0U) % 256 != 0) throw NotIntelHex(at + "wrong checksum");
    return bytes;
}

}  // namespace

MemoryImage intelHexImage(const Listing& listing, CountedErrors errors) {
    MemoryImage image = placeBytes(listing, errors);
    if (!listing.start.unreadable.empty()) image.refusals.push_back(listing.start.unreadable);
    return image;
}

std::string intelHex(const std::vector<PlacedByte>& bytes, std::optional<std::uint16_t> start) {
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::uint16_t first = bytes[i].address;
        std::vector<std::uint8_t> data;
        // A record ends at 16 bytes and at a gap: its bytes go to consecutive
        // addresses from the one it names.
        do {
            data.push_back(bytes[i].value);
            ++i;
        } while (i < bytes.size() && data.size() < MaxRecordBytes && bytes[i].address == bytes[i - 1].address + 1);
        putRecord(out, first, DataRecord, data);
    }
    if (start) {
        // A start segment record with CS 0 and IP the start, which readIntelHex reads back as 0 *
        // 16 + start.
        putRecord(out, 0, StartSegmentRecord,
                  {0, 0, static_cast<std::uint8_t>(*start >> 8), static_cast<std::uint8_t>(*start & 0xFF)});
    }
    putRecord(out, 0, EndOfFileRecord, {});
    return out;
}

IntelHexImage readIntelHex(std::string_view content, const std::string& name) {
    IntelHexImage image;
    std::vector<bool> filled(AddressSpace);
    std::uint32_t base = 0;  // from extended segment (02) or linear (04) address records
    std::size_t lineNumber = 0;
    for (std::size_t lineStart = 0; lineStart < content.size();) {
        // A last line with no line feed runs to the end of the content; lineStart then passes
        // content.size() and the loop stops.
        std::size_t lineEnd = std::min(content.find('\n', lineStart), content.size());
        std::string_view line = content.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        ++lineNumber;
        const std::string at = name + ":" + std::to_string(lineNumber) + ": ";
        // Trailing CR, spaces and tabs are dropped, so CRLF files read the same; a line left empty
        // is skipped.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        if (line.empty()) continue;
        const std::vector<std::uint8_t> bytes = recordBytes(line, at);
        const std::uint8_t type = bytes[3];
        const auto address = static_cast<std::uint32_t>(bytes[1] << 8 | bytes[2]);
        const std::uint8_t* data = bytes.data() + 4;
        const auto word = [data](std::size_t i) { return static_cast<std::uint32_t>(data[i] << 8 | data[i + 1]); };
        switch (type) {
            case DataRecord:
                for (std::uint32_t i = 0; i < bytes[0]; ++i) {
                    // With a segment base word of 0100H (base 1000H) and address 0020H, byte 0
                    // goes to 1020H. Any nonzero linear base puts every byte past FFFFH.
                    const std::uint32_t to = base + address + i;
                    if (to >= AddressSpace) {
                        throw NotIntelHex(at + "data above FFFFH, outside the 64K the processor addresses");
                    }
                    if (filled[to]) throw NotIntelHex(at + "a second byte for " + hexText(to, 4) + "H: records overlap");
                    filled[to] = true;
                    image.bytes.push_back({static_cast<std::uint16_t>(to), data[i], lineNumber});
                }
                break;
            case EndOfFileRecord:
                // An earlier start record wins over the end record's address. Reading stops here,
                // so any lines after it are ignored.
                if (!image.start && address != 0) image.start = static_cast<std::uint16_t>(address);
                return image;
            case ExtendedSegmentRecord:
            case ExtendedLinearRecord:
                if (bytes[0] != 2) throw NotIntelHex(at + "an extended address record holds two bytes");
                base = type == ExtendedSegmentRecord ? word(0) * 16 : word(0) << 16;
                break;
            case StartSegmentRecord:
            case StartLinearRecord: {
                if (bytes[0] != 4) throw NotIntelHex(at + "a start address record holds four bytes");
                // In segment form, CS 0000H and IP 1234H give 1234H. In linear form, any nonzero
                // upper word lands above FFFFH.
                std::uint32_t start = type == StartSegmentRecord ? word(0) * 16 + word(2) : word(0) << 16 | word(2);
                if (start >= AddressSpace) throw NotIntelHex(at + "a start address above FFFFH");
                image.start = static_cast<std::uint16_t>(start);
                break;
            }
            default:
                throw NotIntelHex(at + "unknown record type " + hexText(type, 2));
        }
    }
    // Reached when the content ends with no end-of-file record, empty content included.
    throw NotIntelHex(name + ": no end-of-file record (:00000001FF): the file is cut short");
}

}  // namespace as85lst
