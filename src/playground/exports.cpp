#include "playground/exports.h"

#include <string>

#include "playground/assembly.h"

namespace {

// The page's one assembly, module-wide on purpose: the page shows one at a time.
playground::Assembly lastAssembly;

}  // namespace

extern "C" {

int pg_assemble(const char* source, const char* fileName) {
    lastAssembly = playground::assemble(source, fileName);
    return lastAssembly.exitStatus;
}

const char* pg_assembly_part(int part) {
    switch (part) {
        case 0: return lastAssembly.console.c_str();
        case 1: return lastAssembly.listing.c_str();
        case 2: return lastAssembly.hex.c_str();
        case 3: return lastAssembly.intelHex.c_str();
        case 4: return lastAssembly.intelHexLog.c_str();
        case 5: return lastAssembly.diagnostics.c_str();
        default: return "";
    }
}

}
