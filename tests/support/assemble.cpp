/*
 * Implements the helpers declared in support/assemble.h. Each assemble call writes the source into
 * a fresh numbered folder under a per-process scratch root and runs the assembler in-process with
 * its console redirected to a temporary file. It then reads back whichever .LST, .HEX and .OBJ
 * files appeared beside the source. The scratch root is created on first use and removed, with
 * everything in it, when static objects are destroyed at exit. The listing helpers split a listing
 * at CR LF into the symbol table at its head and the body after it, and drop the three-line
 * trailer.
 */
#include "support/assemble.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "as85/driver.h"
#include "platform/output_file.h"

namespace as85test {

namespace fs = std::filesystem;

namespace {

// Shared by every scratchFolder call and atomic, so callers on different threads still get
// distinct folder numbers 0, 1, 2 and so on.
std::atomic<unsigned> scratchCounter{0};

struct ScratchRoot {
    fs::path path;
    ScratchRoot() {
        // The process id in the name keeps test processes that run at once from sharing, and then
        // removing, each other's root.
        path = fs::temp_directory_path() / ("as85-test-" + std::to_string(::getpid()));
        fs::create_directories(path);
    }
    ~ScratchRoot() {
        // The error_code overload is used so a leftover or locked file cannot throw from a
        // destructor during exit.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const fs::path& scratchRoot() {
    // A function-local static is built on the first call and destroyed at exit, and its destructor
    // removes the whole tree.
    static ScratchRoot root;
    return root.path;
}

std::string stem(std::string_view fileName) {
    std::string name(fileName);
    auto dot = name.rfind('.');
    // Only the last dot counts: "A.B.ASM" gives "A.B", and a name without a dot is kept whole.
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

std::string scratchFolder() {
    fs::path folder = scratchRoot() / std::to_string(scratchCounter++);
    fs::create_directories(folder);
    return folder.string();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

namespace {

// Runs body with the console captured into result.console.
template <typename Body>
void captureConsole(Assembly& result, Body body) {
    std::FILE* console = std::tmpfile();
    platform::setConsoleStream(console);
    result.status = body();
    // The stream is unset before the fclose below, so the platform is not left holding the closed
    // file.
    platform::setConsoleStream(nullptr);
    // The body's writes left the position at the end, so the file is rewound before it is read
    // back.
    std::rewind(console);
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, console)) > 0) result.console.append(chunk, n);
    std::fclose(console);
}

}  // namespace

Assembly runProgram(const std::vector<const char*>& argv) {
    Assembly result;
    captureConsole(result, [&] { return as85::runAs85(static_cast<int>(argv.size()), argv.data()); });
    return result;
}

Assembly assemble(std::string_view source, std::string_view fileName, bool withObject) {
    std::string folder = scratchFolder();
    std::string sourcePath = folder + "/" + std::string(fileName);
    writeFile(sourcePath, source);

    Assembly result;
    captureConsole(result, [&] {
        if (withObject) return as85::runAs85WithObject(sourcePath.c_str());
        const char* argv[] = {"as85", sourcePath.c_str(), nullptr};
        return as85::runAs85(2, argv);
    });

    std::string base = folder + "/" + stem(fileName);
    // Outputs are looked up by the source's stem with upper-case extensions: PROG.ASM gives
    // PROG.LST, PROG.HEX and PROG.OBJ.
    result.listingExists = fs::exists(base + ".LST");
    result.hexExists = fs::exists(base + ".HEX");
    result.objectExists = fs::exists(base + ".OBJ");
    if (result.listingExists) result.listing = readFile(base + ".LST");
    if (result.hexExists) result.hex = readFile(base + ".HEX");
    if (result.objectExists) result.object = readFile(base + ".OBJ");
    return result;
}

std::vector<std::string> crlfLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) {
            ADD_FAILURE() << "text does not end with CR LF: " << text.substr(start);
            lines.emplace_back(text.substr(start));
            break;
        }
        std::string line(text.substr(start, end - start));
        if (line.find('\n') != std::string::npos) ADD_FAILURE() << "lone line feed in: " << line;
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> symbolLines(const Assembly& assembly) {
    std::vector<std::string> lines = crlfLines(assembly.listing);
    std::vector<std::string> symbols;
    for (const std::string& line : lines) {
        if (line.empty()) break;
        symbols.push_back(line);
    }
    return symbols;
}

std::vector<std::string> bodyLines(const Assembly& assembly) {
    std::vector<std::string> lines = crlfLines(assembly.listing);
    std::size_t first = 0;
    while (first < lines.size() && !lines[first].empty()) ++first;  // the symbol table
    // If no empty line was found, first now lies past lines.size(), and the check below returns no
    // lines.
    ++first;                                                        // its empty line
    // The trailer: an empty line, the count line and an empty line.
    std::size_t end = lines.size() >= 3 ? lines.size() - 3 : 0;
    if (first > end) return {};
    return std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(first),
                                    lines.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace as85test
