// libFuzzer entry: assembles arbitrary bytes as a source file, in-process,
// and stops at the first input that breaks a rule of invariants.h. Each
// input is assembled twice, the second time with the object writer on: the
// second run must repeat the first's console, listing and hex file exactly,
// so that state left over from the previous input shows up as a difference,
// and the object writer is fuzzed along.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "invariants.h"

namespace {

const std::string& workFolder() {
    static const std::string folder = [] {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("as85-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    return folder;
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "as85 invariant broken: %s\n", what.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view source(reinterpret_cast<const char*>(data), size);
    as85fuzz::Outcome first = as85fuzz::assembleBytes(source, workFolder());
    std::string fault = as85fuzz::checkInvariants(first);
    if (!fault.empty()) fail(fault);
    as85fuzz::Outcome second = as85fuzz::assembleBytes(source, workFolder(), true);
    if (second.status != first.status || second.console != first.console || second.listing != first.listing ||
        second.hex != first.hex) {
        fail("the run with the object writer gave other output");
    }
    fault = as85fuzz::checkObjectFile(second);
    if (!fault.empty()) fail(fault);
    return 0;
}
