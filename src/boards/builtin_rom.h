// Our own SDK-85 monitor (examples/sdk85mon.asm), assembled when the
// programs are built, so that the sdk85 board runs with no ROM of anyone
// else's. Empty in a cross build, which cannot run the assembler it makes.
#pragma once

#include <span>

#include "sim/cpu.h"

namespace boards {

using sim::Byte;

// The monitor's bytes from 0000H on.
std::span<const Byte> builtinMonitor();

}  // namespace boards
