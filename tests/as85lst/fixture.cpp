/*
 * Reads listings and Intel HEX by its own rules for the as85lst tests, and runs the tool
 * in-process or other programs through the shell. Both readers start from splitLines, so CR LF and
 * LF text read alike. readWithSrecCat runs the srec_cat that srecCat finds, parses that program's
 * output with readIntelHex and keeps only the data records. The readers report problems through
 * gtest macros, so they belong inside a test.
 */
#include "fixture.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "as85lst/command_line.h"
#include "support/assemble.h"

namespace lsttest {

namespace fs = std::filesystem;

namespace {

// Empty lines stay as "" because listedBytes treats them as section breaks; a final line end gives
// no empty last element.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::istringstream in{std::string(text)};
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

unsigned hex(std::string_view digits) {
    return static_cast<unsigned>(std::stoul(std::string(digits), nullptr, 16));
}

}  // namespace

// Each '\n' gains a '\r' before it, so "A\nB\n" becomes "A\r\nB\r\n"; text already in CR LF gets a
// second '\r'.
std::string crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

ToolRun runTool(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    ToolRun run;
    run.status = as85lst::run(args, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

int shell(const std::string& command) {
    int status = std::system(command.c_str());
    // std::system returns a wait status; -1 stands for any end other than a normal exit.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shellQuoted(const std::string& path) {
    std::string out = "'";
    // A quote inside the path is closed, escaped and reopened, so it's becomes 'it'\''s'.
    for (char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

ListedBytes listedBytes(std::string_view listing) {
    ListedBytes listed;
    std::vector<std::string> lines = splitLines(listing);
    std::size_t i = 0;
    while (i < lines.size() && !lines[i].empty()) ++i;  // the symbol table
    // ++i steps over the blank line after the symbol table; listing lines then run up to the next
    // blank line, which comes before the trailer.
    for (++i; i < lines.size() && !lines[i].empty(); ++i) {
        const std::string& line = lines[i];
        if (line.substr(2, 4) == "    ") continue;
        unsigned address = hex(line.substr(2, 4));
        // Bytes sit at indexes 7, 10 and 13 and take consecutive addresses, wrapping after FFFF:
        // three bytes at FFFF land at FFFF, 0000 and 0001.
        for (std::size_t column : {7u, 10u, 13u}) {
            if (line.substr(column, 2) == "  ") break;
            auto value = static_cast<std::uint8_t>(hex(line.substr(column, 2)));
            auto at = static_cast<std::uint16_t>(address++ & 0xFFFF);
            listed.overlap |= listed.bytes.count(at) != 0;
            listed.bytes[at] = value;
            listed.inListingOrder.push_back(value);
            listed.sectionOrReloc |= line[6] == '"' || line[15] == '"';
        }
    }
    // std::stoul skips the leading spaces of "     1 errors." and stops at the next space, giving
    // 1.
    if (i + 1 < lines.size() && lines[i + 1] != " No errors.") {
        listed.errorCount = static_cast<unsigned>(std::stoul(lines[i + 1]));
    }
    return listed;
}

std::vector<Record> readIntelHex(std::string_view text) {
    std::vector<Record> records;
    for (const std::string& line : splitLines(text)) {
        // A colon plus five bytes (count, two address bytes, type, checksum) makes 11 characters,
        // and digit pairs after the colon make the length odd.
        if (line.size() < 11 || line[0] != ':' || line.size() % 2 == 0) {
            ADD_FAILURE() << "not an Intel HEX record: " << line;
            continue;
        }
        std::vector<std::uint8_t> raw;
        for (std::size_t i = 1; i < line.size(); i += 2) raw.push_back(static_cast<std::uint8_t>(hex(line.substr(i, 2))));
        unsigned sum = 0;
        for (std::uint8_t b : raw) sum += b;
        EXPECT_EQ(sum % 256, 0u) << "checksum of " << line;
        // Five framing bytes plus the count give the length; a record whose length does not match
        // is still kept.
        EXPECT_EQ(raw.size(), raw[0] + 5u) << "byte count of " << line;
        Record record;
        record.address = static_cast<std::uint16_t>(raw[1] << 8 | raw[2]);
        record.type = raw[3];
        record.data.assign(raw.begin() + 4, raw.end() - 1);
        records.push_back(record);
    }
    return records;
}

std::string srecCat() {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        fs::path candidate = fs::path(folder.empty() ? "." : folder) / "srec_cat";
        if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

std::optional<Bytes> readWithSrecCat(const std::string& path) {
    // Written back as one record per byte, every byte shows its address.
    std::string output = path + ".srec_cat";
    std::string complaints = path + ".srec_cat_err";
    int status = shell(shellQuoted(srecCat()) + " " + shellQuoted(path) + " -Intel -o " + shellQuoted(output) +
                       " -Intel -Output_Block_Size=1 2>" + shellQuoted(complaints));
    std::string said = as85test::readFile(complaints);
    // Any text on standard error counts as a rejection, even with exit status 0.
    if (status != 0 || !said.empty()) {
        ADD_FAILURE() << "srec_cat rejects " << path << " (status " << status << "): " << said;
        return std::nullopt;
    }
    Bytes bytes;
    for (const Record& record : readIntelHex(as85test::readFile(output))) {
        if (record.type == 0) {
            for (std::size_t i = 0; i < record.data.size(); ++i) {
                bytes[static_cast<std::uint16_t>(record.address + i)] = record.data[i];
            }
        }
    }
    return bytes;
}

}  // namespace lsttest
