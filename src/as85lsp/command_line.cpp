/*
 * Parses the as85lsp command line and, if it is good, starts the server on the given streams. Help
 * and version requests are answered before any option is read. --stdio is accepted and does
 * nothing, and --dialect sets the starting dialect. A bad option, an unknown dialect or any
 * operand prints the usage to err and returns ExitUsage; otherwise the server's own exit status is
 * returned.
 */
#include "as85lsp/command_line.h"

#include <optional>

#include "as85lsp/server.h"
#include "platform/command_line.h"

#ifndef AS85LSP_VERSION
// Shown by --version and in serverInfo when the build defines no version.
#define AS85LSP_VERSION "unknown"
#endif

namespace as85lsp {

namespace {

constexpr const char* Usage =
    "Usage: as85lsp [--stdio] [--dialect as85|intel|cpm|m80|as]\n"
    "The language server of as85 for editors: speaks the Language Server Protocol\n"
    "on standard input and output. Each open buffer is assembled in memory as it\n"
    "changes; its errors, hover, definitions, references, renames, symbols,\n"
    "completion, highlighting and folding come from the assembler's own tables.\n"
    "\n"
    "Options:\n"
    "  --stdio            talk on standard input and output (the only way; the\n"
    "                     word editors' clients pass is accepted)\n"
    "  --dialect NAME     the sources' dialect until the client sets one: as85\n"
    "                     (the default), intel, cpm, m80 or as; in another dialect\n"
    "                     a buffer is converted before it is assembled; a buffer\n"
    "                     the client opens as as85-as is read as AS, one opened as\n"
    "                     as85-intel in the Intel style\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n"
    "\n"
    "Exit status: 0 after shutdown and exit, 1 when the input ended or exit came\n"
    "without shutdown, 2 a bad command line.\n";

}  // namespace

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    switch (platform::helpOrVersion(args)) {
    case platform::Request::Help: out << Usage; return 0;
    // Help and version return 0 without reading the other options.
    case platform::Request::Version: out << "as85lsp " << AS85LSP_VERSION << "\n"; return 0;
    case platform::Request::None: break;
    }
    Dialect dialect;
    try {
        const std::vector<platform::Option> table = {
            {{"--stdio"}, false, [](const std::string&) {}},
            {{"--dialect"}, true, [&dialect](const std::string& name) {
                 std::optional<Dialect> named = dialectNamed(name);
                 // An unknown name throws UsageError, which the handler below turns into the usage
                 // text and exit status 2.
                 if (!named) throw platform::UsageError("unknown dialect '" + name + "' (as85, intel, cpm, m80 or as)");
                 dialect = *named;
             }},
        };
        // scanCommandLine's result holds what is left after the options; any leftover operand is a
        // usage error.
        if (!platform::scanCommandLine(args, table).empty()) throw platform::UsageError("as85lsp takes no operands");
    } catch (const platform::UsageError& error) {
        err << "as85lsp: " << error.what() << "\n" << Usage;
        return ExitUsage;
    }
    // The dialect chosen here holds only until the client's settings change it.
    return runServer(in, out, dialect);
}

}  // namespace as85lsp
