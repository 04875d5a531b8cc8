#include "as85sim/debugged_program.h"

#include <cstdio>
#include <filesystem>
#include <random>

#include "as85/driver.h"
#include "as85lst/diagnostics.h"
#include "as85lst/listing_reader.h"
#include "output/file_names.h"
#include "platform/files.h"
#include "platform/output_file.h"

namespace as85sim {

namespace fs = std::filesystem;

namespace {

bool namesListing(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension == ".LST";
}

std::string readOrRefuse(const std::string& path) {
    try {
        return platform::readWholeOrFail(path);
    } catch (const platform::FileException& error) {
        throw LoadError(error.what());
    }
}

// A folder of its own under the temporary folder for as long as it lives.
class WorkFolder {
public:
    WorkFolder()
        : path_(fs::temp_directory_path() / ("as85sim-debug-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(path_);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The assembler run on a copy of the source, its console (banner and
// summary) kept off standard output, where the protocol runs. The copy's
// name has an extension, so that the outputs' names, cut at the last '.',
// stay in the folder whatever dots the folder's own path holds.
std::string listingOf(const std::string& path, const std::string& source) {
    WorkFolder folder;
    const fs::path copy = folder.path() / "PROG.ASM";
    if (platform::FileError error = platform::writeWholeFile(copy.string(), source)) throw LoadError(error.describe());
    std::FILE* console = std::tmpfile();
    platform::setConsoleStream(console);
    const std::string name = copy.string();
    const char* argv[] = {"as85", name.c_str(), nullptr};
    (void)as85::runAs85(2, argv);
    platform::setConsoleStream(nullptr);
    if (console != nullptr) (void)std::fclose(console);
    std::string listing;
    if (platform::readWholeFile(output::listingName(), listing)) {
        throw LoadError(path + ": the assembler wrote no listing");
    }
    return listing;
}

}  // namespace

DebuggedProgram loadDebuggedProgram(const std::string& path) {
    const std::string content = readOrRefuse(path);
    if (namesListing(path)) {
        DebuggedProgram program{loadListing(content, path, false), {}, path};
        program.map = SourceMap::ofListing(as85lst::readListing(content, path));
        return program;
    }
    const std::string listingText = listingOf(path, content);
    try {
        const as85lst::Listing listing = as85lst::readListing(listingText, path);
        if (listing.errorCount != 0) {
            std::string message;
            for (const std::string& line : as85lst::diagnostics(listing, path, content)) message += line + '\n';
            throw LoadError(message.substr(0, message.size() - 1));
        }
        return DebuggedProgram{loadListing(listingText, path, false), SourceMap::ofSource(listing, path, content), path};
    } catch (const as85lst::NotAListing& error) {
        throw LoadError(error.what());
    }
}

}  // namespace as85sim
