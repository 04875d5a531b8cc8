#include "as85lst/intel_hex.h"

#include <cstddef>
#include <cstdint>

#include "output/listing.h"

namespace as85lst {

namespace {

constexpr std::size_t MaxRecordBytes = 16;
constexpr std::uint8_t DataRecord = 0x00;
constexpr std::uint8_t EndOfFileRecord = 0x01;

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
    putHexByte(out, static_cast<std::uint8_t>((0x100 - (sum & 0xFF)) & 0xFF));
    out += "\r\n";
}

}  // namespace

std::string intelHex(const std::vector<PlacedByte>& bytes) {
    std::string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::uint16_t start = bytes[i].address;
        std::vector<std::uint8_t> data;
        // A record ends at 16 bytes and at a gap: its bytes go to consecutive
        // addresses from the one it names.
        do {
            data.push_back(bytes[i].value);
            ++i;
        } while (i < bytes.size() && data.size() < MaxRecordBytes && bytes[i].address == bytes[i - 1].address + 1);
        putRecord(out, start, DataRecord, data);
    }
    putRecord(out, 0, EndOfFileRecord, {});
    return out;
}

}  // namespace as85lst
