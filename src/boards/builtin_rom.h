// Our own SDK-85 monitor (examples/sdk85mon.asm), assembled when the
// programs are built, so that the sdk85 board runs with no ROM of anyone
// else's. A cross build has it when a native as85 assembles it
// (AS85_HOST_BUILD), and is empty without one.
#pragma once

#include <span>

#include "sim/cpu.h"

namespace boards {

using sim::Byte;

// The monitor's bytes from 0000H on.
std::span<const Byte> builtinMonitor();

}  // namespace boards
