// The object writer, run in-process with object output switched on: the
// header, data, relocation and end records byte for byte, the rules that end
// a data record, and the XOR checksum that closes every record.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/assemble.h"

using as85test::assemble;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Walks the file record by record: type, length, body, checksum. Every record
// must XOR to 0 and the last one must end exactly at the end of the file.
void expectWellFramed(const Bytes& file) {
    std::size_t at = 0;
    while (at < file.size()) {
        ASSERT_LT(at + 1, file.size()) << "record at " << at << " has no length";
        std::size_t end = at + 2 + file[at + 1] + 1;
        ASSERT_LE(end, file.size()) << "record at " << at << " runs past the end";
        std::uint8_t sum = 0;
        for (std::size_t i = at; i < end; ++i) sum = static_cast<std::uint8_t>(sum ^ file[i]);
        EXPECT_EQ(sum, 0) << "record at " << at << " does not XOR to 0";
        at = end;
    }
}

// The object file of this source, with its records checked for framing.
Bytes objectOf(const std::string& source) {
    auto result = assemble(source, "PROG.ASM", /*withObject=*/true);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(result.objectExists);
    Bytes file = bytesOf(result.object);
    expectWellFramed(file);
    return file;
}

std::string byteStatement(int first, int count) {
    std::string line = "        .BYTE ";
    for (int i = 0; i < count; ++i) {
        if (i > 0) line += ',';
        line += std::to_string(first + i);
        line += '.';
    }
    return line + "\n";
}

std::string wordStatement(const char* symbol, int count) {
    std::string line = "        .WORD ";
    for (int i = 0; i < count; ++i) {
        if (i > 0) line += ',';
        line += symbol;
        line += '+';
        line += std::to_string(i);
        line += '.';
    }
    return line + "\n";
}

const Bytes EndRecordWithoutStart{0x01, 0x00, 0x01};

TEST(ObjectRecords, SourceWithoutBytesGivesHeaderAndEndOnly) {
    EXPECT_EQ(objectOf("        .END\n"), (Bytes{0x05, 0x02, 0x00, 0x00, 0x07, 0x01, 0x00, 0x01}));
}

TEST(ObjectRecords, AbsoluteCodeFromAddressZeroIsOneDataRecord) {
    Bytes expected{0x05, 0x02, 0x03, 0x00, 0x04,                   // header: counter 0003
                   0x02, 0x05, 0x00, 0x00, 0x00, 0x3E, 0x12, 0x2B,  // data at 0000
                   0x01, 0x00, 0x01};
    EXPECT_EQ(objectOf("        NOP\n"
                       "        MVI A,12H\n"
                       "        .END\n"),
              expected);
}

// The end record carries the start address when .END has one; only a
// relocatable one changes its type, an external one (flagged 'X') does not.
TEST(ObjectRecords, EndRecordCarriesTheStartAddress) {
    EXPECT_EQ(objectOf("        .END 1234H\n"),
              (Bytes{0x05, 0x02, 0x00, 0x00, 0x07, 0x01, 0x02, 0x34, 0x12, 0x25}));
    EXPECT_EQ(objectOf("        .GLOBL EXT\n"
                       "        .END EXT\n"),
              (Bytes{0x05, 0x02, 0x00, 0x00, 0x07, 0x01, 0x02, 0x00, 0x00, 0x03}));
    Bytes relocatable{0x05, 0x02, 0x02, 0x00, 0x05,              // header: relocatable counter 0002
                      0x82, 0x04, 0x00, 0x00, 0x00, 0x00, 0x86,  // data in the relocatable section
                      0x81, 0x02, 0x01, 0x00, 0x82};             // start address: relocatable 0001
    EXPECT_EQ(objectOf("        .REL\n"
                       "START:  NOP\n"
                       "        NOP\n"
                       "        .END START+1\n"),
              relocatable);
}

TEST(ObjectRecords, ThirtyThreeBytesGiveRecordsOfThirtyTwoAndOne) {
    Bytes first{0x02, 0x22, 0x00, 0x00};
    for (int i = 0; i < 32; ++i) first.push_back(static_cast<std::uint8_t>(i));
    first.push_back(0x20);  // 02 ^ 22, the data XOR to 0
    Bytes expected = Bytes{0x05, 0x02, 0x21, 0x00, 0x26} + first + Bytes{0x02, 0x03, 0x20, 0x00, 0x20, 0x01} +
                     EndRecordWithoutStart;
    EXPECT_EQ(objectOf(byteStatement(0, 33) + "        .END\n"), expected);
}

// The opcode fits at offset 30; its address word would start at offset 31,
// so the word begins the next record instead of being split.
TEST(ObjectRecords, WordIsNeverSplitAcrossRecords) {
    Bytes first{0x02, 0x21, 0x00, 0x00};
    for (int i = 0; i < 30; ++i) first.push_back(static_cast<std::uint8_t>(i));
    first.push_back(0xC3);
    first.push_back(0xE1);  // 02 ^ 21 ^ 01 (the data 0 to 29) ^ C3
    Bytes expected = Bytes{0x05, 0x02, 0x21, 0x00, 0x26} + first + Bytes{0x02, 0x04, 0x1F, 0x00, 0x34, 0x12, 0x3F} +
                     EndRecordWithoutStart;
    EXPECT_EQ(objectOf(byteStatement(0, 30) + "        JMP 1234H\n        .END\n"), expected);
}

// Sixteen relocatable words fill both the 32 data bytes and the 32 bytes of
// relocation entries; the seventeenth starts the next record.
TEST(ObjectRecords, SixteenRelocatableWordsFillARecord) {
    Bytes data{0x82, 0x22, 0x00, 0x00};
    Bytes reloc{0x03, 0x20};
    for (int i = 0; i < 16; ++i) {
        data.push_back(static_cast<std::uint8_t>(i));
        data.push_back(0x00);
        reloc.push_back(0x81);
        reloc.push_back(static_cast<std::uint8_t>(2 * i));
    }
    data.push_back(0xA0);   // 82 ^ 22
    reloc.push_back(0x23);  // 03 ^ 20
    Bytes expected = Bytes{0x05, 0x02, 0x22, 0x00, 0x25} + data + reloc +
                     Bytes{0x82, 0x04, 0x20, 0x00, 0x10, 0x00, 0xB6} + Bytes{0x03, 0x02, 0x81, 0x00, 0x80} +
                     EndRecordWithoutStart;
    EXPECT_EQ(objectOf("        .REL\n"
                       "L:" + wordStatement("L", 16) +
                       "        .WORD L+16.\n"
                       "        .END\n"),
              expected);
}

// An external entry takes three bytes (type, offset, empty name), so ten of
// them leave no room for an eleventh although only 20 data bytes are used.
TEST(ObjectRecords, EleventhExternalWordStartsANewRecord) {
    Bytes data{0x02, 0x16, 0x00, 0x00};
    Bytes reloc{0x03, 0x1E};
    for (int i = 0; i < 10; ++i) {
        data.push_back(static_cast<std::uint8_t>(i));
        data.push_back(0x00);
        reloc.push_back(0x82);
        reloc.push_back(static_cast<std::uint8_t>(2 * i));
        reloc.push_back(0x00);
    }
    data.push_back(0x15);   // 02 ^ 16 ^ 01 (the low bytes 0 to 9)
    reloc.push_back(0x1F);  // 03 ^ 1E ^ 02 (the offsets 0 to 18)
    Bytes expected = Bytes{0x05, 0x02, 0x16, 0x00, 0x11} + data + reloc +
                     Bytes{0x02, 0x04, 0x14, 0x00, 0x0A, 0x00, 0x18} + Bytes{0x03, 0x03, 0x82, 0x00, 0x00, 0x82} +
                     EndRecordWithoutStart;
    EXPECT_EQ(objectOf("        .GLOBL EXT\n" + wordStatement("EXT", 11) + "        .END\n"), expected);
}

// A change of section or a jump of the address ends the pending record, and
// the next one starts at the new address.
TEST(ObjectRecords, SectionChangesAndAddressJumpsEndRecords) {
    Bytes expected{
        0x05, 0x02, 0x01, 0x01, 0x07,              // header: absolute counter 0101
        0x02, 0x03, 0x00, 0x00, 0x00, 0x01,        // NOP at absolute 0000
        0x82, 0x03, 0x00, 0x00, 0x00, 0x81,        // NOP at relocatable 0000
        0x02, 0x03, 0x01, 0x00, 0x00, 0x00,        // NOP at absolute 0001
        0x02, 0x04, 0x10, 0x00, 0x3E, 0x01, 0x29,  // MVI after . = 10H
        0x02, 0x03, 0x00, 0x01, 0x00, 0x00,        // NOP after .PAGE
        0x01, 0x00, 0x01,
    };
    EXPECT_EQ(objectOf("        NOP\n"
                       "        .REL\n"
                       "        NOP\n"
                       "        .ABS\n"
                       "        NOP\n"
                       "        . = 10H\n"
                       "        MVI A,1\n"
                       "        .PAGE\n"
                       "        NOP\n"
                       "        .END\n"),
              expected);
}

// Counting on from 0FFFFH to 0 is no jump: both bytes share one record.
TEST(ObjectRecords, AddressWrapDoesNotEndARecord) {
    EXPECT_EQ(objectOf("        . = 0FFFFH\n"
                       "        .BYTE 1,2\n"
                       "        .END\n"),
              (Bytes{0x05, 0x02, 0x01, 0x00, 0x06, 0x02, 0x04, 0xFF, 0xFF, 0x01, 0x02, 0x05, 0x01, 0x00, 0x01}));
}

// Relocatable and external words inside one record: each entry gives the
// offset of the word's low byte within the record's data.
TEST(ObjectRecords, RelocationRecordFollowsItsDataRecord) {
    Bytes expected{
        0x05, 0x02, 0x0A, 0x00, 0x0D,                                                  // header
        0x82, 0x0C, 0x00, 0x00, 0x00, 0xC3, 0x04, 0x00, 0x21, 0x00, 0x00, 0xC3, 0x04,  // data ...
        0x00, 0xAF,                                                                    // ... at 0000
        0x03, 0x07, 0x81, 0x02, 0x82, 0x05, 0x00, 0x81, 0x08, 0x89,                    // three entries
        0x81, 0x02, 0x04, 0x00, 0x87,                                                  // start L
    };
    EXPECT_EQ(objectOf("        .GLOBL EXT\n"
                       "        .REL\n"
                       "        NOP\n"
                       "        JMP L\n"
                       "L:      LXI HL,EXT\n"
                       "        JMP L\n"
                       "        .END L\n"),
              expected);
}

// The writer changes nothing else: the listing and the hex file are those of
// a normal run, and a normal run creates no object file at all.
TEST(ObjectRecords, NormalRunWritesNoObjectFile) {
    const char* source =
        "        .GLOBL EXT\n"
        "        .REL\n"
        "L:      JMP EXT\n"
        "        .WORD L\n"
        "        .END L\n";
    auto normal = assemble(source);
    auto withObject = assemble(source, "PROG.ASM", /*withObject=*/true);
    EXPECT_FALSE(normal.objectExists);
    EXPECT_TRUE(withObject.objectExists);
    EXPECT_EQ(normal.listing, withObject.listing);
    EXPECT_EQ(normal.hex, withObject.hex);
    EXPECT_EQ(normal.console, withObject.console);
}

}  // namespace
