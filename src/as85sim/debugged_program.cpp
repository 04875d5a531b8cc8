/*
 * Loads the program a debug session runs and the file whose lines it is shown on. A name ending in
 * .LST is read as a listing as it stands. Any other file is a source: it is assembled in a folder
 * that is thrown away afterwards, and it is converted from another dialect first when one is asked
 * for, or when detection finds the Intel style. loadDebuggedProgram reads the file and picks the
 * path, and sourceProgram and convertedProgram build the image and the source map. Every failure
 * reaches the caller as LoadError, with the messages joined one per line on the user's own line
 * numbers.
 */
#include "as85sim/debugged_program.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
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

// The extension is compared upper-cased, so "prog.lst" and "Prog.Lst" both count as listings; a
// name without an extension gives "" and is read as a source.
bool namesListing(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return extension == ".LST";
}

// The platform's file failure is turned into LoadError, so the callers of loadDebuggedProgram
// catch a single kind of error.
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
    // The folder's name ends in a number from std::random_device, so two sessions running at once
    // are unlikely to share a folder; create_directories does not fail when the folder already
    // exists.
    WorkFolder()
        : path_(fs::temp_directory_path() / ("as85sim-debug-" + std::to_string(std::random_device{}()))) {
        fs::create_directories(path_);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    // The error_code overload keeps the destructor from throwing; whatever cannot be removed is
    // left where it is.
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
    // The folder is destroyed when this function returns or throws, which removes the copy and
    // every output, after the listing text has already been read into memory.
    WorkFolder folder;
    const fs::path copy = folder.path() / "PROG.ASM";
    if (platform::FileError error = platform::writeWholeFile(copy.string(), source)) throw LoadError(error.describe());
    // The assembler's console goes to an anonymous temporary file, which is closed once the
    // assembler returns; the assembler's exit status is ignored, because errors are judged later
    // from the listing's error count.
    std::FILE* console = std::tmpfile();
    platform::setConsoleStream(console);
    const std::string name = copy.string();
    const char* argv[] = {"as85", name.c_str(), nullptr};
    (void)as85::runAs85(2, argv);
    platform::setConsoleStream(nullptr);
    if (console != nullptr) (void)std::fclose(console);
    std::string listing;
    // A true result from readWholeFile means the listing could not be read, for example when the
    // assembler stopped before it wrote one.
    if (platform::readWholeFile(output::listingName(), listing)) {
        throw LoadError(path + ": the assembler wrote no listing");
    }
    return listing;
}

// Lines are joined with "\n" between them and none after the last; an empty vector gives an empty
// string.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    return text;
}

// A source in a dialect the converter reads, converted, assembled, and
// shown on the user's own lines.
DebuggedProgram convertedProgram(const std::string& path, const std::string& content, as85conv::Dialect dialect) {
    // onLines formats each refused line or note as "PATH:LINE: " followed by what and the
    // converter's reason, on the user's line numbers.
    const as85conv::Conversion conversion = as85conv::convert(content, dialect);
    const auto onLines = [&path](const std::vector<as85conv::Refused>& lines, const std::string& what) {
        std::vector<std::string> texts;
        std::transform(lines.begin(), lines.end(), std::back_inserter(texts), [&](const as85conv::Refused& line) {
            return path + ":" + std::to_string(line.line) + ": " + what + line.reason;
        });
        return texts;
    };
    // A single refused line stops the load before anything is assembled, and every refused line is
    // reported together.
    if (!conversion.refused.empty()) throw LoadError(joined(onLines(conversion.refused, "cannot convert: ")));
    const std::string listingText = listingOf(path, conversion.text);
    const as85lst::Listing listing = as85lst::readListing(listingText, path);
    if (listing.errorCount != 0) {
        std::vector<std::string> errors;
        // The diagnostics count lines of the converted text, so each one is moved back to the
        // user's line with sourceLineOf before it is formatted.
        for (as85lst::LineDiagnostic found : as85lst::lineDiagnostics(listing, path, conversion.text)) {
            if (found.letter == '\0') continue;  // the Intel-style note: the text is this dialect's now
            found.editorLine = as85conv::sourceLineOf(conversion, found.editorLine);
            errors.push_back(as85lst::diagnosticText(path, found));
        }
        throw LoadError(joined(errors));
    }
    // The converter's notes travel with the program, so the session can show them even though the
    // load succeeded.
    return DebuggedProgram{loadListing(listingText, path, false), SourceMap::ofConverted(listing, path, conversion), path,
                           dialect, onLines(conversion.notes, "note: ")};
}

DebuggedProgram sourceProgram(const std::string& path, const std::string& content, SourceDialect dialect) {
    if (dialect.converted) return convertedProgram(path, content, *dialect.converted);
    const std::string listingText = listingOf(path, content);
    const as85lst::Listing listing = as85lst::readListing(listingText, path);
    if (listing.errorCount != 0) {
        const std::vector<as85lst::LineDiagnostic> found = as85lst::lineDiagnostics(listing, path, content);
        std::vector<std::string> errors;
        std::transform(found.begin(), found.end(), std::back_inserter(errors),
                       [&path](const as85lst::LineDiagnostic& line) { return as85lst::diagnosticText(path, line); });
        const bool intelStyle = std::any_of(found.begin(), found.end(),
                                            [](const as85lst::LineDiagnostic& line) { return line.letter == '\0'; });
        // The Intel style is tried only when detection is on and at least one diagnostic is the
        // assembler's Intel-style note, the one with letter '\0'; if the conversion fails as well,
        // both sets of errors are reported.
        if (!dialect.detect || !intelStyle) throw LoadError(joined(errors));
        try {
            return convertedProgram(path, content, as85conv::Dialect::Intel);
        } catch (const LoadError& notIntel) {
            throw LoadError(joined(errors) + "\nread as the Intel style instead:\n" + notIntel.what());
        }
    }
    return DebuggedProgram{loadListing(listingText, path, false), SourceMap::ofSource(listing, path, content), path,
                           std::nullopt, {}};
}

}  // namespace

// "auto" gives the default, this assembler's dialect with detection on; "as85" turns detection
// off, and so does naming a converter dialect.
std::optional<SourceDialect> sourceDialectNamed(const std::string& name) {
    if (name == "auto") return SourceDialect{};
    if (name == "as85") return SourceDialect{std::nullopt, false};
    std::optional<as85conv::Dialect> converted = as85conv::dialectNamed(name);
    if (!converted) return std::nullopt;
    return SourceDialect{converted, false};
}

DebuggedProgram loadDebuggedProgram(const std::string& path, SourceDialect dialect) {
    const std::string content = readOrRefuse(path);
    // For a listing, the image comes from loadListing and the line map from a separate readListing
    // of the same text; the map's lines are then the listing's own lines.
    if (namesListing(path)) {
        DebuggedProgram program{loadListing(content, path, false), {}, path, std::nullopt, {}};
        program.map = SourceMap::ofListing(as85lst::readListing(content, path));
        return program;
    }
    // A NotAListing thrown while the assembler's listing is read back becomes LoadError like every
    // other refusal.
    try {
        return sourceProgram(path, content, dialect);
    } catch (const as85lst::NotAListing& error) {
        throw LoadError(error.what());
    }
}

}  // namespace as85sim
