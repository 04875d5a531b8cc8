// The program a debug adapter launches, with the file whose lines the user
// sees: a source, which the assembler turns into a listing first, or a
// listing. The assembler works in a folder of its own under the temporary
// folder, removed once the listing is read: a debug session never leaves a
// listing or hex file beside the user's files, nor overwrites one there.
#pragma once

#include <string>

#include "as85sim/program_image.h"
#include "as85sim/source_map.h"

namespace as85sim {

struct DebuggedProgram {
    ProgramImage image;
    SourceMap map;
    std::string shownPath;  // the file the map's lines are lines of: the source or the listing
};

// A name ending in .LST, in any case, is a listing; anything else is a
// source. Refused with LoadError: a file that cannot be read, a listing
// the simulator refuses, a source with errors (each faulty line as
// "NAME:LINE: error X: meaning", as the companion's diag gives them).
DebuggedProgram loadDebuggedProgram(const std::string& path);

}  // namespace as85sim
