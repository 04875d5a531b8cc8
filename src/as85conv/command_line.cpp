/*
 * Runs the as85conv command in-process: help and version requests are answered first, then the
 * options are parsed, the output path is chosen and checked against the source, and the source is
 * converted. Refusals are printed as SOURCE:LINE: reason and end with ExitRefused before anything
 * is written. Otherwise the text is written and the converter's notes follow. Usage errors and
 * file errors both end with ExitFailure.
 */
#include "as85conv/command_line.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "as85conv/convert.h"
#include "platform/command_line.h"
#include "platform/files.h"

#ifndef AS85CONV_VERSION
// Printed by --version when the build defines no version of its own.
#define AS85CONV_VERSION "unknown"
#endif

namespace as85conv {

namespace {

constexpr const char* Usage =
    "Usage: as85conv [--dialect intel|cpm|m80|as] [--keep-going] SOURCE [-o OUT]\n"
    "Rewrites an Intel-style 8080/8085 source into as85's dialect, one output line\n"
    "for each input line, comments kept; a macro call or a repeated block becomes a\n"
    "comment followed by the lines it makes, and a DB of texts with bytes beside\n"
    "them a line for each part, so the output has more lines than the source. Lines it cannot convert exactly are refused as SOURCE:LINE: reason,\n"
    "and then nothing is written.\n"
    "\n"
    "Options:\n"
    "  --dialect NAME     the source's dialect: intel (the default), cpm, m80, or\n"
    "                     as (the AS macro assembler's syntax)\n"
    "  -o, --output OUT   where to write (default: SOURCE with its extension\n"
    "                     replaced by .asm; never SOURCE itself)\n"
    "  --keep-going       report every refused line, not only the first\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n"
    "\n"
    "Exit status: 0 converted, 1 lines refused, 2 failure, 4 standard output\n"
    "could not be written.\n";

using platform::UsageError;

struct Options {
    std::string source;
    std::optional<std::string> output;
    Dialect dialect = Dialect::Intel;
    bool keepGoing = false;
};

// Each table row gives an option's spellings, whether it takes a value, and what it sets; an
// unknown dialect name throws UsageError from inside the scan.
Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    auto dialect = [&options](const std::string& name) {
        std::optional<Dialect> named = dialectNamed(name);
        if (!named) throw UsageError("unknown dialect '" + name + "' (intel, cpm, m80 or as)");
        options.dialect = *named;
    };
    const std::vector<platform::Option> table = {
        {{"-o", "--output"}, true, [&options](const std::string& v) { options.output = v; }},
        {{"--dialect"}, true, dialect},
        {{"--keep-going"}, false, [&options](const std::string&) { options.keepGoing = true; }},
    };
    std::vector<std::string> operands = platform::scanCommandLine(args, table);
    // No operand and two or more operands are refused alike.
    if (operands.size() != 1) throw UsageError("give one source file");
    options.source = operands[0];
    return options;
}

using FileError = platform::FileException;

void writeText(const std::string& path, const std::string& text) {
    if (platform::FileError error = platform::writeWholeFile(path, text)) throw FileError(error.describe());
}

// Lengths must match too: ".as" against ".asm" is false, while ".ASM" against ".asm" is true.
bool lowerEqual(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// SOURCE with its extension replaced by .asm; a source that already ends in
// .asm, in any case, gets NAME-as85.asm, so that a case-blind file system
// does not take the output for the source.
std::string defaultOutput(const std::string& source) {
    // For example, prog.a80 gives prog.asm, prog.ASM gives prog-as85.asm, and prog with no
    // extension gives prog.asm.
    std::filesystem::path path(source);
    if (lowerEqual(path.extension().string(), ".asm")) {
        path.replace_extension();
        return path.string() + "-as85.asm";
    }
    path.replace_extension(".asm");
    return path.string();
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // The string test catches identical spellings; equivalent, given an error code, reports false
    // instead of throwing when the output does not exist yet.
    return a == b || std::filesystem::equivalent(a, b, ec);
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Help and version are answered before the options are parsed, and nothing is converted for
    // them.
    switch (platform::helpOrVersion(args)) {
        case platform::Request::Help: out << Usage; return ExitOk;
        case platform::Request::Version: out << "as85conv " << AS85CONV_VERSION << "\n"; return ExitOk;
        case platform::Request::None: break;
    }
    Options options;
    try {
        options = parseOptions(args);
    } catch (const UsageError& error) {
        err << "as85conv: " << error.what() << "\nTry 'as85conv --help'.\n";
        return ExitFailure;
    }
    std::string output = options.output ? *options.output : defaultOutput(options.source);
    try {
        // Checked before the source is read or converted, so an explicit -o naming the source
        // fails at once.
        if (sameFile(options.source, output)) {
            throw FileError(output + ": would replace the source itself; name another file with -o");
        }
        Conversion conversion = convert(platform::readWholeOrFail(options.source), options.dialect);
        if (!conversion.refused.empty()) {
            for (const Refused& refused : conversion.refused) {
                err << options.source << ":" << refused.line << ": " << refused.reason << "\n";
                // Without --keep-going only the first refusal is printed, yet the exit status is
                // ExitRefused and nothing is written either way.
                if (!options.keepGoing) break;
            }
            return ExitRefused;
        }
        writeText(output, conversion.text);
        // Notes are printed only after the write succeeds; a failed write skips them.
        for (const Refused& note : conversion.notes) err << options.source << ":" << note.line << ": note: " << note.reason << "\n";
    } catch (const FileError& error) {
        err << "as85conv: " << error.what() << "\n";
        return ExitFailure;
    }
    return ExitOk;
}

}  // namespace as85conv
