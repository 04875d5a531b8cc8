// Entry of as85lst: hands the command line to run().
#include <iostream>
#include <string>
#include <vector>

#include "as85lst/command_line.h"
#include "platform/binary_console.h"
#include "platform/standard_output.h"

int main(int argc, char** argv) {
    platform::useBinaryStandardStreams();
    std::vector<std::string> args(argv + 1, argv + argc);
    return platform::finishStandardOutput("as85lst", as85lst::run(args, std::cout, std::cerr));
}
