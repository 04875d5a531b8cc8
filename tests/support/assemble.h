// Assembling a source text in-process, for tests: the source is written to a
// fresh temporary folder, the program runs on it as if from the command line,
// and whatever it wrote comes back as strings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace as85test {

// What every run of the program prints first.
inline const std::string Banner =
    "\r\n"
    " Orsaketh\r\n"
    "                Veltrandor\r\n"
    "       ******* 8085/8080 Cross Assembler *******\r\n"
    "\r\n";

struct Assembly {
    int status = 0;
    std::string console;  // everything written to the console
    std::string listing;  // the .LST file, empty when none was written
    std::string hex;      // the .HEX file
    std::string object;   // the .OBJ file, only with withObject
    bool listingExists = false;
    bool hexExists = false;
    bool objectExists = false;
};

// fileName is the source's name in the temporary folder; the outputs are
// named after it. withObject runs the variant with the object writer on.
Assembly assemble(std::string_view source, std::string_view fileName = "PROG.ASM", bool withObject = false);

// Runs the program in-process with this command line (argv[0] included);
// only status and console are filled in.
Assembly runProgram(const std::vector<const char*>& argv);

// The listing's lines (CR LF removed) after the symbol table and its empty
// line, without the trailer: one entry per listing line of pass 2.
std::vector<std::string> bodyLines(const Assembly& assembly);

// The symbol table lines at the head of the listing, without the empty line
// that ends them.
std::vector<std::string> symbolLines(const Assembly& assembly);

// The blanks a listing pads its columns with.
inline std::string blanks(std::size_t n) {
    return std::string(n, ' ');
}

// Splits text at CR LF; a missing final CR LF, or a lone LF, is an error of
// the test (reported with ADD_FAILURE).
std::vector<std::string> crlfLines(std::string_view text);

// A scratch folder of the test's own, removed at exit of the test process.
std::string scratchFolder();

std::string readFile(const std::string& path);
void writeFile(const std::string& path, std::string_view content);

}  // namespace as85test
