// Entry of as85conv: hands the command line to run().
#include <iostream>
#include <string>
#include <vector>

#include "as85conv/command_line.h"
#include "platform/binary_console.h"
#include "platform/standard_output.h"

int main(int argc, char** argv) {
    platform::useBinaryStandardStreams();
    std::vector<std::string> args(argv + 1, argv + argc);
    return platform::finishStandardOutput("as85conv", as85conv::run(args, std::cout, std::cerr));
}
