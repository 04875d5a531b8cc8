/*
 * Runs the assembler and the companion in-process for the page. assembleListing writes the page's
 * source into a per-process work folder, runs the assembler with its console captured, and reads
 * back the listing and HEX outputs. For a run that succeeded and left a listing, assemble adds an
 * Intel HEX image built from the listing, the companion's diagnostics and a map from listing lines
 * to editor lines. The work folder is emptied at the start of each assembly, so nothing from the
 * run before is read.
 */
#include "playground/assembly.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>
#include <vector>

#include "as85/driver.h"
#include "as85lst/command_line.h"
#include "as85lst/diagnostics.h"
#include "as85lst/intel_hex.h"
#include "as85lst/listing_reader.h"
#include "platform/file_failure.h"
#include "platform/files.h"
#include "platform/output_file.h"

namespace playground {

namespace fs = std::filesystem;

namespace {

// An output the run did not write reads as empty.
std::string readWhole(const fs::path& path) {
    std::string content;
    if (platform::readWholeFile(path.string(), content)) content.clear();
    return content;
}

// A name from the page cannot reach outside the work folder.
std::string plainName(std::string_view fileName) {
    // Only the part after the last slash or backslash is kept: "a/b\C.ASM" gives "C.ASM"; an empty
    // name, "." and ".." fall back to PROG.ASM.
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
    // A dot counts only after the last '/', so "dir.x/PROG" keeps its whole name and gets
    // "dir.x/PROG.LST".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.resize(dot);
    return name + extension;
}

int runAssembler(const fs::path& source, std::string& console) {
    // If tmpfile fails, the null stream restores standard output, so the assembler's messages go
    // there and console stays empty.
    std::FILE* capture = std::tmpfile();
    platform::setConsoleStream(capture);
    std::string name = source.string();
    const char* argv[] = {"as85", name.c_str(), nullptr};
    int status = as85::runAs85(2, argv);
    // setConsoleStream flushes the assembler's buffered console into the capture before standard
    // output is restored.
    platform::setConsoleStream(nullptr);
    if (capture != nullptr) {
        // Back to the start to read what the run wrote.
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
    // Every occurrence of the folder and its slash is cut; the search goes on from the cut, so a
    // path such as FOLDER/PROG.LST becomes PROG.LST.
    std::string prefix = workFolder() + "/";
    for (std::size_t at = messages.find(prefix); at != std::string::npos; at = messages.find(prefix, at)) {
        messages.erase(at, prefix.size());
    }
    return status;
}

std::vector<std::size_t> sourceLinesOf(const std::string& listingText, std::string_view source) {
    std::vector<std::size_t> lines;
    try {
        const as85lst::Listing listing = as85lst::readListing(listingText, "listing");
        const std::vector<std::size_t> editorLines = as85lst::editorLinesOf(listing, "source", source);
        for (std::size_t i = 0; i < listing.lines.size(); ++i) {
            const std::size_t fileLine = listing.lines[i].fileLine;
            // fileLine counts from 1. The vector grows to the largest file line seen; lines that
            // no listing line names stay 0, and a later listing line overwrites an earlier one
            // with the same file line.
            if (lines.size() < fileLine) lines.resize(fileLine);
            lines[fileLine - 1] = editorLines[i];
        }
    } catch (const as85lst::NotAListing&) {
        // A text that is not a listing gives an empty map.
        lines.clear();
    }
    return lines;
}

}  // namespace

// One folder per process, so that two processes (tests running side by
// side) never empty each other's.
std::string workFolder() {
    // Made once, on the first call, from a random number.
    static const std::string folder =
        (fs::temp_directory_path() / ("as85-playground-" + std::to_string(std::random_device{}()))).string();
    return folder;
}

Assembly assembleListing(std::string_view source, std::string_view fileName) {
    Assembly result;
    fs::path folder = workFolder();
    std::error_code ignored;
    // Clearing the folder first means an output this run did not write reads as empty, not as the
    // previous run's.
    fs::remove_all(folder, ignored);
    fs::create_directories(folder);
    fs::path sourcePath = folder / plainName(fileName);
    if (platform::FileError error = platform::writeWholeFile(sourcePath.string(), source)) {
        // The status a failed create would give, with its message as the console text.
        result.exitStatus = platform::ExitCreateFailed;
        result.console = error.describe() + "\n";
        return result;
    }

    result.exitStatus = runAssembler(sourcePath, result.console);
    as85::StartAddress start = as85::startAddress();
    // Only an absolute start address is taken.
    if (start.given && start.address.kind == Absolute) result.start = start.address.value;
    fs::path listingPath = outputPath(sourcePath, ".LST");
    result.listing = readWhole(listingPath);
    result.listingName = listingPath.filename().string();
    result.hex = readWhole(outputPath(sourcePath, ".HEX"));
    return result;
}

Assembly assemble(std::string_view source, std::string_view fileName) {
    Assembly result = assembleListing(source, fileName);
    // The path is worked out again as assembleListing did, since Assembly keeps the listing's text
    // and file name but not its path.
    fs::path sourcePath = fs::path(workFolder()) / plainName(fileName);
    fs::path listingPath = outputPath(sourcePath, ".LST");
    // A failed run, or one that left no listing, has no Intel HEX, diagnostics or line map.
    if (result.exitStatus != 0 || !fs::exists(listingPath)) return result;

    // The page has no --force: a listing with errors has no Intel HEX file.
    try {
        const as85lst::Listing listing = as85lst::readListing(result.listing, result.listingName);
        const as85lst::MemoryImage image = as85lst::intelHexImage(listing, as85lst::CountedErrors::Refuse);
        // With refusal counted errors, the HEX text is made only when nothing was refused; each
        // refusal becomes one line.
        if (image.refusals.empty()) result.intelHex = as85lst::intelHex(image.bytes, listing.start.address);
        for (const std::string& refusal : image.refusals) result.intelHexRefusals += refusal + "\n";
    } catch (const as85lst::NotAListing& notListing) {
        result.intelHexRefusals = std::string(notListing.what()) + "\n";
    }
    // The companion's diag command on the listing and the source, its messages freed of the work
    // folder's path.
    runCompanion({"diag", listingPath.string(), sourcePath.string()}, result.diagnostics);
    result.sourceLines = sourceLinesOf(result.listing, source);
    return result;
}

}  // namespace playground
