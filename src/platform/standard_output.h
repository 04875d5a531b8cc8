// Standard output that could not be written (a full disk, a device that
// takes nothing): a program that lost part of what it printed must not end
// as if it had printed it all. The companion, the simulator and the
// converter end through this.
#pragma once

namespace platform {

// The exit status of a program whose standard output failed.
inline constexpr int ExitOutputLost = 4;

// Flushes standard output. Returns status when everything written reached
// it; otherwise says so on standard error ("PROGRAM: standard output could
// not be written: REASON") and returns ExitOutputLost.
int finishStandardOutput(const char* program, int status);

}  // namespace platform
