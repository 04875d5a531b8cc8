# Writes OUT, a C++ source that holds the bytes of the binary image IN as
# boards::builtinMonitor (none when IN is not given: a cross build with no
# native as85 to assemble it).
set(bytes "")
if(DEFINED IN)
  file(READ ${IN} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
endif()
file(WRITE ${OUT}.new "// Generated from examples/sdk85mon.asm at build time: our own monitor.
#include \"boards/builtin_rom.h\"

namespace boards {

namespace {
const Byte Monitor[] = {${bytes} 0};
}  // namespace

std::span<const Byte> builtinMonitor() { return {Monitor, sizeof Monitor - 1}; }

}  // namespace boards
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
