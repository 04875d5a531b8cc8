/*
 * Gathers the bytes that pass 2 emits into one pending data record and its relocation entries, and
 * writes both to the object file when the next byte cannot join them. objAddByte checks each byte
 * against the record and calls objFlush first when it must break. objFlush writes the data record,
 * then the relocation record, and restarts the buffer at the current section's location counter.
 * Every byte goes through objWriteByte, which folds it into the record's XOR checksum even while
 * output is off.
 */
#include "output/object_file.h"

#include <cerrno>
#include <cstring>

#include "output/file_names.h"
#include "output/output_state.h"
#include "platform/file_failure.h"
#include "platform/output_file.h"

namespace output {

namespace {

// The pending data record and the relocation entries for its bytes.
struct ObjectBuffer {
    Section recSection;  // section of the pending record
    Word recStart;       // address of its first byte
    Word recNext;        // address the next byte must have to join it; recStart when empty
    Byte recData[MaxRecordData];
    Word relocCount;  // bytes used in relocBytes
    Byte relocBytes[MaxRelocBytes];
};

// Entry types are 0x01 for a relocatable byte and 0x02 for an external one, each with 0x80 added
// when the byte is flagged as part of a word. An absolute byte gets no entry.
constexpr Byte RelocatableEntry = 0x01;
constexpr Byte ExternalEntry = 0x02;
constexpr Byte WordEntryBit = 0x80;

ObjectBuffer objectBuffer;        // the record being gathered
platform::OutputFile objectFile;  // open only when object output was asked for

// The address of the next byte in whichever section is current. objAddByte reads it before the
// counter advances, so it is the address of the byte being added.
Word currentCounter() {
    return locationCounters.counter[locationCounters.current];
}

}  // namespace

void resetObjectFile() {
    objectBuffer.recSection = Absolute;
    objectBuffer.recStart = 0;
    objectBuffer.recNext = 0;
    objectBuffer.relocCount = 0;
}

void objWriteByte(Byte b, Byte& checksum) {
    if (objectOn) platform::writeChar(objectFile, static_cast<char>(b));
    checksum = static_cast<Byte>(checksum ^ b);
}

void objAddByte(Byte b, bool wordFlag, RelocKind kind, const char* name) {
    ObjectBuffer& buf = objectBuffer;
    std::size_t nameLength = std::strlen(name);
    Byte entryType = 0;
    // A relocatable entry takes two bytes (type, offset). An external one takes three plus the
    // name, so a byte against external FOO takes 6.
    unsigned entryLength = 0;
    if (kind == Relocatable) {
        entryType = RelocatableEntry;
        entryLength = 2;
    } else if (kind == External) {
        entryType = ExternalEntry;
        entryLength = static_cast<unsigned>(nameLength) + 3;
    }
    if (wordFlag && kind != Absolute) entryType = static_cast<Byte>(entryType | WordEntryBit);

    Word addr = currentCounter();
    Word offset = static_cast<Word>(addr - buf.recStart);
    // Any of these starts a new record. A byte with wordFlag is never put in the last slot, offset
    // 31. The relocation bytes must also have room for the whole entry.
    bool newRecord = addr != buf.recNext                          // the address jumped
                     || locationCounters.current != buf.recSection  // another section
                     || offset > MaxRecordData - 1                  // the data bytes are full
                     || (wordFlag && offset == MaxRecordData - 1)   // a word is never split
                     || buf.relocCount + entryLength > MaxRelocBytes;
    if (newRecord) {
        // objFlush restarts the record at this same address, because the counter has not moved
        // yet; so the byte lands at offset 0.
        objFlush();
        offset = 0;
    }
    buf.recData[offset] = b;
    buf.recNext = static_cast<Word>(addr + 1);
    if (entryType != 0) {
        buf.relocBytes[buf.relocCount++] = entryType;
        // The offset is below 32, so it fits in one byte. It is relative to the start of the data
        // record that the entry will follow.
        buf.relocBytes[buf.relocCount++] = static_cast<Byte>(offset);
        if (kind == External) {
            buf.relocBytes[buf.relocCount++] = static_cast<Byte>(nameLength);
            std::memcpy(buf.relocBytes + buf.relocCount, name, nameLength);
            buf.relocCount = static_cast<Word>(buf.relocCount + nameLength);
        }
    }
}

void objFlush() {
    ObjectBuffer& buf = objectBuffer;
    if (buf.recNext != buf.recStart) {
        Word count = static_cast<Word>(buf.recNext - buf.recStart);
        Byte checksum = 0;
        objWriteByte(buf.recSection == Absolute ? AbsoluteDataRecordType : SectionDataRecordType, checksum);
        // The length counts the two address bytes as well. Three absolute bytes at 0x0100 go out
        // as 02 05 00 01, then the three bytes, then the checksum.
        objWriteByte(static_cast<Byte>(count + 2), checksum);
        objWriteByte(static_cast<Byte>(buf.recStart & 0xFF), checksum);
        objWriteByte(static_cast<Byte>(buf.recStart >> 8), checksum);
        for (Word i = 0; i < count; ++i) objWriteByte(buf.recData[i], checksum);
        // The checksum is the XOR of every earlier byte of the record, so the XOR of the whole
        // record, checksum included, is 0.
        objWriteByte(checksum, checksum);
    }
    // The relocation record is written after this restart, but its offsets still refer to the data
    // record just written.
    buf.recStart = buf.recNext = currentCounter();
    buf.recSection = locationCounters.current;
    if (buf.relocCount > 0) {
        Byte checksum = 0;
        objWriteByte(RelocRecordType, checksum);
        objWriteByte(static_cast<Byte>(buf.relocCount), checksum);
        for (Word i = 0; i < buf.relocCount; ++i) objWriteByte(buf.relocBytes[i], checksum);
        objWriteByte(checksum, checksum);
        buf.relocCount = 0;
    }
}

void openObjectFile(const char* name) {
    // Created before pass 1 reads the source: never over the source itself.
    if (isSourceFile(name)) platform::failFile("Create : ", name, EEXIST, platform::ExitCreateFailed);
    platform::createOutputFile(objectFile, name);
    objectFile.rawBytes = true;
}

void setObjectOn(bool on) {
    // The switch can only be on while the file is open. So objWriteByte's one test covers both
    // conditions.
    objectOn = on && objectFile.handle != nullptr;
}

void closeObjectFile() {
    // Cleared before the close, so later bytes are not sent to the closed handle.
    objectOn = false;
    platform::closeOutputFile(objectFile);
}

void abandonObjectFile() {
    objectOn = false;
    platform::abandonOutputFile(objectFile);
}

}  // namespace output
