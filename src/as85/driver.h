// The program's main body and the two passes: banner, source name, output
// names, pass 1, the symbol listing, pass 2 and the summary line.
#pragma once

#include "types/types.h"

namespace as85 {

// State of the run that the directives fill in.
extern bool endSeen;         // .END was met: the pass ends after this statement
extern bool startGiven;      // .END carried a start address
extern Word startAddress;    // ... this one
extern RelocKind startKind;  // ... of this kind

// The whole program: assembles the source named by the first parameter and
// returns the exit status. Every module starts from its initial state, so
// one process can run it many times.
int runAs85(int argc, const char* const* argv);

// The same run with the object writer switched on, which the program itself
// never does: it exists for the tests of the object records.
int runAs85WithObject(const char* sourceName);

}  // namespace as85
