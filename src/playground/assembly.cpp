#include "playground/assembly.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "as85/driver.h"
#include "as85lst/command_line.h"
#include "platform/output_file.h"

namespace playground {

namespace fs = std::filesystem;

namespace {

// The one place where this layer reads and writes whole files.
std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeWhole(const fs::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

// A name from the page cannot reach outside the work folder.
std::string plainName(std::string_view fileName) {
    std::size_t slash = fileName.find_last_of("/\\");
    if (slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
    if (fileName.empty() || fileName == "." || fileName == "..") return "PROG.ASM";
    return std::string(fileName);
}

// The assembler's own rule for its output names: the source name up to its
// last '.', then the extension.
fs::path outputPath(const fs::path& source, const char* extension) {
    std::string name = source.string();
    std::size_t dot = name.rfind('.');
    std::size_t slash = name.rfind('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    return name + extension;
}

int runAssembler(const fs::path& source, std::string& console) {
    std::FILE* capture = std::tmpfile();
    platform::setConsoleStream(capture);
    std::string name = source.string();
    const char* argv[] = {"as85", name.c_str(), nullptr};
    int status = as85::runAs85(2, argv);
    platform::setConsoleStream(nullptr);
    if (capture != nullptr) {
        std::rewind(capture);
        char chunk[4096];
        std::size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, capture)) > 0) console.append(chunk, n);
        std::fclose(capture);
    }
    return status;
}

// The companion's messages name files by the names the page gave them, not
// by where they lie here.
int runCompanion(const std::vector<std::string>& args, std::string& messages) {
    std::ostringstream out;
    std::ostringstream err;
    int status = as85lst::run(args, out, err);
    messages = out.str() + err.str();
    std::string prefix = workFolder() + "/";
    for (std::size_t at = messages.find(prefix); at != std::string::npos; at = messages.find(prefix, at)) {
        messages.erase(at, prefix.size());
    }
    return status;
}

}  // namespace

std::string workFolder() {
    return (fs::temp_directory_path() / "as85-playground").string();
}

Assembly assemble(std::string_view source, std::string_view fileName) {
    Assembly result;
    fs::path folder = workFolder();
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    fs::path sourcePath = folder / plainName(fileName);
    writeWhole(sourcePath, source);

    result.exitStatus = runAssembler(sourcePath, result.console);
    as85::StartAddress start = as85::startAddress();
    if (start.given && start.address.kind == Absolute) result.start = start.address.value;
    fs::path listingPath = outputPath(sourcePath, ".LST");
    result.listing = readWhole(listingPath);
    result.hex = readWhole(outputPath(sourcePath, ".HEX"));
    if (result.exitStatus != 0 || !fs::exists(listingPath)) return result;

    fs::path intelHexPath = outputPath(sourcePath, ".IHX");
    if (runCompanion({"ihex", listingPath.string(), "-o", intelHexPath.string()}, result.intelHexLog) == 0) {
        result.intelHex = readWhole(intelHexPath);
    }
    runCompanion({"diag", listingPath.string(), sourcePath.string()}, result.diagnostics);
    return result;
}

}  // namespace playground
