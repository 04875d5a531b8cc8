// The functions the page calls, with C names and C strings so that the
// WebAssembly module exports them as they are. A returned string stays valid
// until the next call of the same function.
#pragma once

extern "C" {

// Assembles source under fileName; returns the program's exit status. The
// parts of the result are read with pg_assembly_part.
int pg_assemble(const char* source, const char* fileName);

// 0 console, 1 listing, 2 hex file, 3 Intel HEX, 4 the companion's messages
// on the Intel HEX, 5 the faulty lines; an unknown part is empty.
const char* pg_assembly_part(int part);

}
