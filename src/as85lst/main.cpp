// Entry of as85lst: hands the command line to run().
#include <iostream>
#include <string>
#include <vector>

#include "as85lst/command_line.h"
#include "platform/binary_console.h"

int main(int argc, char** argv) {
    platform::useBinaryStandardStreams();
    std::vector<std::string> args(argv + 1, argv + argc);
    return as85lst::run(args, std::cout, std::cerr);
}
