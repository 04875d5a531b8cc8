// The interactive debugger of -i: commands read a line at a time from a
// stream, answers written to another, so that a terminal and a test drive
// it alike. `help` lists the commands.
#pragma once

#include <istream>
#include <ostream>

#include "as85sim/session.h"

namespace as85sim {

// Runs commands until quit or the end of in; the session is left where the
// user left it.
void debug(Session& session, std::istream& in, std::ostream& out);

}  // namespace as85sim
