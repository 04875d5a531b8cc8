// Helpers of the as85lst tests: running the command in-process or as a
// program, and reading listings and Intel HEX by means of their own, apart
// from the code under test, so that the two can disagree.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lsttest {

// Listings and sources are written here with "\n"; the files have CR LF.
std::string crlf(std::string_view text);

struct ToolRun {
    int status = 0;
    std::string out;
    std::string err;
};
// as85lst with these arguments (without the program's name), in-process.
ToolRun runTool(const std::vector<std::string>& args);

// A shell command's exit status.
int shell(const std::string& command);
std::string shellQuoted(const std::string& path);

// Memory as address -> byte.
using Bytes = std::map<std::uint16_t, std::uint8_t>;

// The bytes a listing shows, read by column; sectionOrReloc is set when a
// line with bytes carries either '"' mark.
struct ListedBytes {
    Bytes bytes;
    std::vector<std::uint8_t> inListingOrder;
    bool sectionOrReloc = false;
    bool overlap = false;
    unsigned errorCount = 0;
};
ListedBytes listedBytes(std::string_view listing);

// One Intel HEX record as read from a line.
struct Record {
    std::uint8_t type = 0;
    std::uint16_t address = 0;
    std::vector<std::uint8_t> data;
};
// Reads every record; a malformed line or a wrong checksum is a test failure.
std::vector<Record> readIntelHex(std::string_view text);

// The path of srec_cat, empty when it is not installed.
std::string srecCat();
// The bytes of an Intel HEX file as srec_cat reads them; nullopt, with a
// test failure, when it rejects the file or warns about it.
std::optional<Bytes> readWithSrecCat(const std::string& path);

}  // namespace lsttest

// srec_cat is the independent reader of the Intel HEX output. Where it is
// missing a developer's run skips with a message; CI installs it, so there
// its absence is a failure.
#define REQUIRE_SREC_CAT()                                                                      \
    do {                                                                                        \
        if (lsttest::srecCat().empty()) {                                                       \
            if (std::getenv("CI") != nullptr) FAIL() << "srec_cat is missing: install srecord"; \
            GTEST_SKIP() << "srec_cat not found: install Debian's srecord package to check "    \
                            "the Intel HEX with an independent reader";                          \
        }                                                                                       \
    } while (0)
