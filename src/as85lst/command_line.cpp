/*
 * Runs the as85lst tool, which reads an as85 listing and either writes an Intel HEX or binary
 * image of its bytes or prints one diagnostic line per error letter. run answers help and version
 * first; parseOptions then checks the command and scans the rest with the table optionsFor builds
 * for it, and convert or diagnose does the work. Problems with the listing's bytes are gathered as
 * refusals in the image and reported together before any file is written. Usage errors and runtime
 * errors are caught in run and turned into a message and ExitFailure.
 */
#include "as85lst/command_line.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string_view>

#include "as85lst/binary_image.h"
#include "as85lst/diagnostics.h"
#include "as85lst/intel_hex.h"
#include "as85lst/listing_reader.h"
#include "as85lst/memory_image.h"
#include "platform/command_line.h"
#include "platform/files.h"
#include "platform/numbers.h"

#ifndef AS85LST_VERSION
// Used when the build defines no version.
#define AS85LST_VERSION "unknown"
#endif

namespace as85lst {

namespace {

constexpr const char* Usage =
    "Usage: as85lst COMMAND LISTING [OPTIONS]\n"
    "Reads a listing written by as85 and turns it into what loaders and editors take.\n"
    "\n"
    "Commands:\n"
    "  ihex LISTING [-o FILE] [--force]\n"
    "      Intel HEX of the listing's bytes at their addresses (default FILE: the\n"
    "      listing's name with .IHX).\n"
    "  bin LISTING [-o FILE] [--fill BYTE] [--from ADDR] [--force]\n"
    "      Memory image from the lowest address (or ADDR) to the highest, gaps filled\n"
    "      with BYTE (default FF); default FILE: the listing's name with .BIN.\n"
    "  diag LISTING SOURCE\n"
    "      One line \"SOURCE:LINE: error X: meaning\" per line with an error letter;\n"
    "      exit status 1 when there is one.\n"
    "\n"
    "Options:\n"
    "  -o, --output FILE  where to write\n"
    "  --fill BYTE        filler for gaps (default 0FFH)\n"
    "  --from ADDR        first address of the image\n"
    "  --force            convert a listing that counts errors\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n"
    "\n"
    "Numbers are written as in the source: hexadecimal, starting with a digit\n"
    "(0FFH, 1000); 10. is ten, 17Q octal, 101# binary.\n"
    "\n"
    "ihex and bin refuse bytes of the relocatable section, words marked relocatable\n"
    "or external, two bytes at one address, and (without --force) a listing with\n"
    "errors. Exit status: 0 done, 1 diag found errors, 2 failure, 4 standard\n"
    "output could not be written.\n";

using platform::UsageError;

// Filled by the option table's handlers while the command line is scanned; an unset optional means
// convert picks the default.
struct Options {
    std::string command;
    std::vector<std::string> operands;
    std::optional<std::string> output;
    std::optional<std::uint8_t> fill;
    std::optional<std::uint16_t> from;
    bool force = false;
};

// When readNumber gives no value, the message names the option, the rule numberRule gives for max,
// and the text as written.
std::uint32_t number(const std::string& text, std::uint32_t max, const std::string& option) {
    std::optional<std::uint32_t> value = platform::readNumber(text, max);
    if (!value) throw UsageError(option + " takes " + platform::numberRule(max) + ", not '" + text + "'");
    return *value;
}

// Each command takes the options that make sense for it.
std::vector<platform::Option> optionsFor(Options& options) {
    std::vector<platform::Option> table;
    if (options.command == "diag") return table;
    table.push_back({{"-o", "--output"}, true, [&options](const std::string& v) { options.output = v; }});
    table.push_back({{"--force"}, false, [&options](const std::string&) { options.force = true; }});
    if (options.command != "bin") return table;
    table.push_back({{"--fill"}, true, [&options](const std::string& v) {
                         options.fill = static_cast<std::uint8_t>(number(v, 0xFF, "--fill"));
                     }});
    table.push_back({{"--from"}, true, [&options](const std::string& v) {
                         options.from = static_cast<std::uint16_t>(number(v, 0xFFFF, "--from"));
                     }});
    return table;
}

// args must not be empty; run checks this before calling.
Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    options.command = args.front();
    if (options.command != "ihex" && options.command != "bin" && options.command != "diag") {
        throw UsageError("unknown command '" + options.command + "' (ihex, bin or diag)");
    }
    options.operands = platform::scanCommandLine(std::vector<std::string>(args.begin() + 1, args.end()),
                                                 optionsFor(options), " for " + options.command);
    // diag needs the listing and its source; ihex and bin need the listing alone.
    std::size_t wanted = options.command == "diag" ? 2 : 1;
    if (options.operands.size() != wanted) {
        throw UsageError(options.command + (wanted == 2 ? " takes a listing and its source" : " takes one listing"));
    }
    return options;
}

using FileError = platform::FileException;

// A failed write leaves no file behind: nothing is written, as for a refusal.
void writeWhole(const std::string& path, const std::string& content) {
    if (platform::FileError error = platform::writeWholeFile(path, content)) {
        throw FileError(error.describe() + "; nothing written");
    }
}

// The listing's name with its extension, if any, replaced, as the
// assembler names its own outputs.
std::string besideListing(const std::string& listing, const char* extension) {
    // "prog.lst" with ".IHX" gives "prog.IHX"; a name with no extension gets one added.
    std::filesystem::path path(listing);
    return path.replace_extension(extension).string();
}

int convert(const Options& options, std::ostream& err) {
    const std::string& listingName = options.operands.front();
    Listing listing = readListing(platform::readWholeOrFail(listingName), listingName);
    const bool hex = options.command == "ihex";
    // Without --force, a listing that counts errors is refused unless the reader's rule allows it.
    const CountedErrors errors = options.force ? CountedErrors::Allow : CountedErrors::RefuseOrForce;
    MemoryImage image = hex ? intelHexImage(listing, errors) : placeBytes(listing, errors);
    std::uint16_t from = 0;
    if (options.command == "bin" && !image.bytes.empty()) {
        // By default the image starts at the lowest placed byte, the front of the list. A lower
        // --from gives leading fill; a higher one leaves bytes below the image and is refused.
        from = options.from.value_or(image.bytes.front().address);
        if (from > image.bytes.front().address) {
            const PlacedByte& lowest = image.bytes.front();
            image.refusals.push_back(where(listing, lowest.fileLine) + "a byte at " + hexWord(lowest.address) +
                                     ", below the image's first address " + hexWord(from) + " (--from)");
        }
    }
    // Every refusal is shown, then nothing is written.
    if (!image.refusals.empty()) {
        for (const std::string& refusal : image.refusals) err << "as85lst: " << refusal << '\n';
        err << "as85lst: " << listingName << ": nothing written\n";
        return ExitFailure;
    }
    std::string outputName = options.output.value_or(besideListing(listingName, hex ? ".IHX" : ".BIN"));
    std::error_code sameError;
    // The error_code form does not throw, so a missing output file just compares as not the same
    // file.
    if (std::filesystem::equivalent(outputName, listingName, sameError)) {
        throw FileError(outputName + " is the listing itself; name another output with -o");
    }
    writeWhole(outputName, hex ? intelHex(image.bytes, listing.start.address) : binaryImage(image.bytes, options.fill.value_or(0xFF), from));
    return ExitOk;
}

int diagnose(const Options& options, std::ostream& out) {
    const std::string& listingName = options.operands[0];
    const std::string& sourceName = options.operands[1];
    Listing listing = readListing(platform::readWholeOrFail(listingName), listingName);
    std::vector<std::string> found = diagnostics(listing, sourceName, platform::readWholeOrFail(sourceName));
    for (const std::string& line : found) out << line << '\n';
    // Any diagnostic line gives ExitSourceErrors, the status the usage text calls 1.
    return found.empty() ? ExitOk : ExitSourceErrors;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Help and version are answered before the check for a missing command.
    switch (platform::helpOrVersion(args)) {
        case platform::Request::Help: out << Usage; return ExitOk;
        case platform::Request::Version: out << "as85lst " << AS85LST_VERSION << '\n'; return ExitOk;
        case platform::Request::None: break;
    }
    try {
        if (args.empty()) throw UsageError("no command given");
        Options options = parseOptions(args);
        return options.command == "diag" ? diagnose(options, out) : convert(options, err);
    } catch (const UsageError& error) {
        err << "as85lst: " << error.what() << "\nTry 'as85lst --help'.\n";
    } catch (const std::runtime_error& error) {  // NotAListing, FileError
        err << "as85lst: " << error.what() << '\n';
    }
    return ExitFailure;
}

}  // namespace as85lst
