// Entry of as85sim: hands the command line and the standard streams to run().
#include <iostream>
#include <string>
#include <vector>

#include "as85sim/command_line.h"
#include "platform/binary_console.h"
#include "platform/standard_output.h"

int main(int argc, char** argv) {
    platform::useBinaryStandardStreams();
    std::vector<std::string> args(argv + 1, argv + argc);
    return platform::finishStandardOutput("as85sim", as85sim::run(args, std::cin, std::cout, std::cerr));
}
