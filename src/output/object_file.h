// The writer of relocatable object records: data records of up to 32 bytes
// with a load address, each followed by a relocation record when some of its
// bytes are relocatable or external, every record closed by an XOR checksum.
// The assembler's normal run keeps it switched off; it writes only once both
// the object file is open and the switch is on.
#pragma once

#include "types/types.h"

namespace output {

inline constexpr int MaxRecordData = 32;
inline constexpr int MaxRelocBytes = 32;

inline constexpr Byte HeaderRecordType = 0x05;
inline constexpr Byte AbsoluteDataRecordType = 0x02;
inline constexpr Byte SectionDataRecordType = 0x82;
inline constexpr Byte RelocRecordType = 0x03;
inline constexpr Byte EndRecordType = 0x01;
inline constexpr Byte RelocatableEndRecordType = 0x81;

// Writes b to the object file when object output is on; folds it into the
// checksum always.
void objWriteByte(Byte b, Byte& checksum);

// One emitted byte of pass 2, given before the counter advances.
void objAddByte(Byte b, bool wordFlag, RelocKind kind, const char* name);

// Writes the pending data and relocation records and starts a new record at
// the current address.
void objFlush();

// Turning object output on: create the file (fatal on failure, as for the
// other outputs) and set the switch; closing writes what is buffered.
void openObjectFile(const char* name);
void setObjectOn(bool on);
void closeObjectFile();
void abandonObjectFile();

}  // namespace output
