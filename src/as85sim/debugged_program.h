// The program a debug adapter launches, with the file whose lines the user
// sees: a source, which the assembler turns into a listing first, or a
// listing. The assembler works in a folder of its own under the temporary
// folder, removed once the listing is read: a debug session never leaves a
// listing or hex file beside the user's files, nor overwrites one there.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "as85conv/convert.h"
#include "as85sim/program_image.h"
#include "as85sim/source_map.h"

namespace as85sim {

struct DebuggedProgram {
    ProgramImage image;
    SourceMap map;
    std::string shownPath;  // the file the map's lines are lines of: the source or the listing
    std::optional<as85conv::Dialect> convertedFrom;  // the dialect of a source converted first
    std::vector<std::string> notes;  // the converter's notes on the user's lines, "NAME:LINE: note: ..."
};

// How a source is read. A dialect the converter reads is converted in
// memory by the converter's own code, then assembled; the user's lines
// stay the ones shown. With detect, a source the assembler refuses with its
// note that it looks written for an Intel-style assembler is read so.
struct SourceDialect {
    std::optional<as85conv::Dialect> converted;  // none: this assembler's
    bool detect = true;
};

// "auto" (this assembler's, told apart from the Intel style), "as85", or a
// name the converter knows (intel, cpm, m80, as); nullopt for any other.
std::optional<SourceDialect> sourceDialectNamed(const std::string& name);

// A name ending in .LST, in any case, is a listing; anything else is a
// source, in the dialect given. Refused with LoadError: a file that cannot
// be read, a listing the simulator refuses, a source with errors (each
// faulty line as "NAME:LINE: error X: meaning", as the companion's diag
// gives them, on the user's lines), a line the converter cannot convert
// ("NAME:LINE: cannot convert: reason").
DebuggedProgram loadDebuggedProgram(const std::string& path, SourceDialect dialect = {});

}  // namespace as85sim
