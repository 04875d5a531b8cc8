// Entry of as85lsp: hands the command line to run().
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "as85lsp/command_line.h"
#include "platform/binary_console.h"

int main(int argc, char** argv) {
    platform::useBinaryStandardStreams();
    platform::useBinaryStandardInput();
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    int status = as85lsp::run(args, std::cin, std::cout, std::cerr);
    std::cout.flush();
    // The server's reader may still wait on standard input: end without
    // waiting for it.
    std::_Exit(status);
}
