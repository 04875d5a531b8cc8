// The example programs as a user takes them through: the built as85
// assembles each one, the built as85lst turns its listing into Intel HEX,
// and every record is checked against the listing byte by byte, by this
// test's own reader and by srec_cat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "fixture.h"
#include "support/assemble.h"

using as85test::readFile;
using lsttest::shellQuoted;
using lsttest::shell;

namespace {

namespace fs = std::filesystem;

struct Example {
    std::string name;
    std::string sourceFile;  // the name in the folder
    std::string folder;  // a scratch copy, with the outputs beside it
    lsttest::ListedBytes listed;
    int ihexStatus = 0;
    std::string ihexMessages;
};

// Assembles every example in a folder of its own and converts its listing.
std::vector<Example> assembleExamples() {
    std::vector<Example> examples;
    for (const auto& entry : fs::directory_iterator(EXAMPLES_FOLDER)) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (extension != ".ASM") continue;
        Example example;
        example.name = entry.path().stem().string();
        example.folder = as85test::scratchFolder();
        example.sourceFile = entry.path().filename().string();
        std::string source = example.folder + "/" + example.sourceFile;
        fs::copy_file(entry.path(), source);
        EXPECT_EQ(shell(shellQuoted(AS85_PROGRAM) + " " + shellQuoted(source) + " >/dev/null"), 0) << example.name;
        std::string listing = example.folder + "/" + example.name + ".LST";
        example.listed = lsttest::listedBytes(readFile(listing));
        example.ihexStatus = shell(shellQuoted(AS85LST_PROGRAM) + " ihex " + shellQuoted(listing) + " 2>" +
                                   shellQuoted(example.folder + "/messages"));
        example.ihexMessages = readFile(example.folder + "/messages");
        examples.push_back(example);
    }
    std::sort(examples.begin(), examples.end(), [](const Example& a, const Example& b) { return a.name < b.name; });
    return examples;
}

const std::vector<Example>& examples() {
    static const std::vector<Example> all = assembleExamples();
    return all;
}

bool loadable(const Example& example) {
    const auto& listed = example.listed;
    return !listed.sectionOrReloc && !listed.overlap && listed.errorCount == 0;
}

TEST(RoundTrip, EveryExampleIsConvertedOrRefusedForAReason) {
    ASSERT_FALSE(examples().empty()) << "no .asm files in " << EXAMPLES_FOLDER;
    std::size_t converted = 0;
    for (const Example& example : examples()) {
        SCOPED_TRACE(example.name);
        if (loadable(example)) {
            EXPECT_EQ(example.ihexStatus, 0) << example.ihexMessages;
            ++converted;
        } else {
            EXPECT_EQ(example.ihexStatus, 2);
            EXPECT_NE(example.ihexMessages.find(example.name + ".LST:"), std::string::npos) << example.ihexMessages;
            EXPECT_FALSE(fs::exists(example.folder + "/" + example.name + ".IHX"));
        }
    }
    EXPECT_GT(converted, 0u) << "no example could be converted, so nothing was checked";
}

// Where the example says it starts: the address of the listing line that
// defines the label after its .END (every example ends with .END LABEL).
std::uint16_t startOf(const Example& example) {
    const std::string source = readFile(example.folder + "/" + example.sourceFile);
    const std::size_t end = source.rfind(".END ");
    const std::size_t labelAt = source.find_first_not_of(' ', end + 5);
    const std::string label = source.substr(labelAt, source.find_first_of(" \r\n;", labelAt) - labelAt);
    const std::string listing = readFile(example.folder + "/" + example.name + ".LST");
    for (std::size_t at = listing.find('\n'); at != std::string::npos; at = listing.find('\n', at + 1)) {
        if (listing.compare(at + 17, label.size() + 1, label + ":") == 0) {
            return static_cast<std::uint16_t>(std::stoul(listing.substr(at + 3, 4), nullptr, 16));
        }
    }
    ADD_FAILURE() << "no line defines " << label;
    return 0;
}

TEST(RoundTrip, RecordsHoldTheListingsBytesAtTheirAddressesAndTheStart) {
    for (const Example& example : examples()) {
        if (!loadable(example)) continue;
        SCOPED_TRACE(example.name);
        auto records = lsttest::readIntelHex(readFile(example.folder + "/" + example.name + ".IHX"));
        ASSERT_GE(records.size(), 2u);
        // The start address record (type 03: segment 0000, then the
        // address) stands just before the end record.
        const auto& start = records[records.size() - 2];
        const std::uint16_t expected = startOf(example);
        EXPECT_EQ(start.type, 3);
        EXPECT_EQ(start.data, (std::vector<std::uint8_t>{0, 0, static_cast<std::uint8_t>(expected >> 8),
                                                          static_cast<std::uint8_t>(expected & 0xFF)}));
        lsttest::Bytes fromRecords;
        for (std::size_t i = 0; i + 2 < records.size(); ++i) {
            const auto& record = records[i];
            EXPECT_EQ(record.type, 0);
            EXPECT_GE(record.data.size(), 1u);
            EXPECT_LE(record.data.size(), 16u);
            for (std::size_t k = 0; k < record.data.size(); ++k) {
                auto address = static_cast<std::uint16_t>(record.address + k);
                EXPECT_EQ(fromRecords.count(address), 0u) << "address " << address << " twice";
                fromRecords[address] = record.data[k];
            }
        }
        EXPECT_EQ(records.back().type, 1);
        EXPECT_EQ(records.back().data.size(), 0u);
        EXPECT_EQ(fromRecords, example.listed.bytes);
    }
}

// The listing and the hex file are two views of one assembly: the listing's
// bytes in listing order are the hex file's digit pairs.
TEST(RoundTrip, ListingBytesInOrderAreTheHexFile) {
    for (const Example& example : examples()) {
        SCOPED_TRACE(example.name);
        std::string pairs;
        for (char c : readFile(example.folder + "/" + example.name + ".HEX")) {
            if (c != '\r' && c != '\n') pairs += c;
        }
        std::string fromListing;
        for (std::uint8_t byte : example.listed.inListingOrder) {
            fromListing += "0123456789ABCDEF"[byte >> 4];
            fromListing += "0123456789ABCDEF"[byte & 0xF];
        }
        EXPECT_EQ(fromListing, pairs);
    }
}

TEST(RoundTrip, BinaryImageMatchesTheListing) {
    for (const Example& example : examples()) {
        if (!loadable(example) || example.listed.bytes.empty()) continue;
        SCOPED_TRACE(example.name);
        std::string listing = example.folder + "/" + example.name + ".LST";
        ASSERT_EQ(shell(shellQuoted(AS85LST_PROGRAM) + " bin " + shellQuoted(listing) + " --fill 0E5"), 0);
        std::string image = readFile(example.folder + "/" + example.name + ".BIN");
        unsigned low = example.listed.bytes.begin()->first;
        unsigned high = example.listed.bytes.rbegin()->first;
        ASSERT_EQ(image.size(), high - low + 1);
        for (unsigned address = low; address <= high; ++address) {
            auto found = example.listed.bytes.find(static_cast<std::uint16_t>(address));
            unsigned expected = found != example.listed.bytes.end() ? found->second : 0xE5;
            EXPECT_EQ(static_cast<unsigned char>(image[address - low]), expected) << "address " << address;
        }
    }
}

TEST(RoundTrip, DiagnosticsOfAnErrorFreeExampleAreEmpty) {
    for (const Example& example : examples()) {
        if (example.listed.errorCount != 0) continue;
        SCOPED_TRACE(example.name);
        std::string base = example.folder + "/" + example.name;
        EXPECT_EQ(shell("cd " + shellQuoted(example.folder) + " && " + shellQuoted(AS85LST_PROGRAM) + " diag " +
                        shellQuoted(example.name + ".LST") + " " + shellQuoted(example.sourceFile) + " >" +
                        shellQuoted(base + ".diag")),
                  0);
        EXPECT_EQ(readFile(base + ".diag"), "");
    }
}

// A second reader, written by others: srec_cat must read every Intel HEX
// file this program writes, without a warning, as the same bytes.
TEST(IndependentReader, SrecCatReadsTheExamplesAsTheirListings) {
    REQUIRE_SREC_CAT();
    for (const Example& example : examples()) {
        if (!loadable(example)) continue;
        SCOPED_TRACE(example.name);
        auto bytes = lsttest::readWithSrecCat(example.folder + "/" + example.name + ".IHX");
        if (bytes) {
            EXPECT_EQ(*bytes, example.listed.bytes);
        }
    }
}

}  // namespace
