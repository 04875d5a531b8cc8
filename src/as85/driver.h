// The program's main body and the two passes: banner, source name, output
// names, pass 1, the symbol listing, pass 2 and the summary line.
#pragma once

#include "types/types.h"

namespace as85 {

// What the directives tell the driver: .END was met, so the pass ends
// after this statement, and the start address it named, if it named one.
void endOfSource();
void setStartAddress(ExprResult start);

// The pass under way: 1 fills the symbol table, 2 makes the output.
int currentPass();

// The start address that the last run's .END named, if it named one.
struct StartAddress {
    bool given;
    ExprResult address;
};
StartAddress startAddress();

// Every module as at start-up and the run state at the start of the given
// pass, no file open: the run's first step, and any test's that drives the
// modules directly.
void resetModules(int pass = 1);

// The whole program: assembles the source named by the first parameter and
// returns the exit status. Every module starts from its initial state, so
// one process can run it many times.
int runAs85(int argc, const char* const* argv);

// The same run with the object writer switched on, which the program itself
// never does: it exists for the tests of the object records.
int runAs85WithObject(const char* sourceName);

}  // namespace as85
