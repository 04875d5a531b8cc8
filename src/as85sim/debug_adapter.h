// as85sim --dap: the simulator as a debug adapter, so that an editor's
// debugger drives it. Requests and events are JSON messages framed with a
// Content-Length header (protocol/framing.h) on standard input and output.
// A launch names a source (assembled first, see debugged_program.h; in
// another dialect converted first, its lines still the user's) or a
// listing, and may put a board around it, whose panel and chips are
// variables too; breakpoints go on its lines or on labels; the registers,
// flags and memory are read and set; stepping, step over, step out, continue and
// pause drive the one simulator session. A run goes in slices of T-states,
// with the client's requests read between them, so that pause is heard.
//
// HLT, the cycle limit and a failed expectation are the program's end: each
// may stop as an exception first (the client's filters choose), and then
// the session ends with the exit status the command line would give.
#pragma once

#include <istream>
#include <ostream>
#include <vector>

#include "protocol/framing.h"

namespace as85sim {

// Serves one debug session until the client disconnects or in ends, and
// returns the exit status of the program's run (0 when it did not end).
// A thread of its own reads in; if the session ends before in does, that
// thread is left blocked on in, which must outlive the call (the program's
// standard input does).
int serveDebugAdapter(std::istream& in, std::ostream& out);

// The same session over messages already read, served in order on the
// caller's thread, for the fuzzer, which may leave no thread behind: after
// each message a run goes on for at most slicesBetween of its slices, as if
// the client's next message came then. The messages end as an input that
// ends does.
int serveDebugAdapter(const std::vector<protocol::ReadResult>& messages, std::ostream& out, int slicesBetween);

}  // namespace as85sim
