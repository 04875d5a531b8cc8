// libFuzzer entry: assembles arbitrary bytes as a source file, in-process,
// and stops at the first input that breaks a rule of invariants.h. Each
// input is assembled twice, the second time with the object writer on: the
// second run must repeat the first's console, listing and hex file exactly,
// so that state left over from the previous input shows up as a difference,
// and the object writer is fuzzed along.
#include <cstdint>
#include <string>

#include "invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr const char* Target = "as85";
    std::string_view source(reinterpret_cast<const char*>(data), size);
    as85fuzz::Outcome first = as85fuzz::assembleBytes(source, as85fuzz::workFolder());
    std::string fault = as85fuzz::checkInvariants(first);
    if (!fault.empty()) as85fuzz::fail(Target, fault);
    as85fuzz::Outcome second = as85fuzz::assembleBytes(source, as85fuzz::workFolder(), true);
    if (second.status != first.status || second.console != first.console || second.listing != first.listing ||
        second.hex != first.hex) {
        as85fuzz::fail(Target, "the run with the object writer gave other output");
    }
    fault = as85fuzz::checkObjectFile(second);
    if (!fault.empty()) as85fuzz::fail(Target, fault);
    return 0;
}
