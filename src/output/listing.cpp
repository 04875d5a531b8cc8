#include "output/listing.h"

#include <cerrno>
#include <cstring>

#include "output/file_names.h"
#include "output/object_file.h"
#include "output/output_state.h"
#include "platform/file_failure.h"
#include "platform/output_file.h"

namespace output {

char listingLine[ListingFieldColumns];  // the fields of the line being built, as printed

namespace {

constexpr char BlankFields[ListingFieldColumns + 1] = "                ";

platform::OutputFile listingFile;  // the listing, while listingOn
std::uint64_t lineErrors = 0;      // listing lines that show a letter since openOutputs

}  // namespace

void resetListingLine() {
    std::memcpy(listingLine, BlankFields, ListingFieldColumns);
}

void setError(char letter) {
    if (listingLine[ErrorColumn] != ' ') return;
    listingLine[ErrorColumn] = letter;
    ++lineErrors;
}

void openOutputs(bool listing, bool hex) {
    // A source named like its own output (PROG.LST) would be emptied here,
    // before pass 2 reads it: refuse before creating either file.
    const char* clash = listing && isSourceFile(listingName()) ? listingName()
                        : hex && isSourceFile(hexName())       ? hexName()
                                                               : nullptr;
    if (clash != nullptr) platform::failFile("Create : ", clash, EEXIST, platform::ExitCreateFailed);
    lineErrors = 0;
    listingOn = listing;
    if (listing) platform::createOutputFile(listingFile, listingName());
    hexOn = hex;
    if (hex) createHexFile(hexName());
}

void writeListingLine(const char* text) {
    if (listingOn) {
        std::size_t length = std::strlen(text);
        // A line is at most 16 + 1024 + 2 characters, well inside the buffer.
        char* out = platform::outputSpace(listingFile, ListingFieldColumns + length + 2);
        std::memcpy(out, listingLine, ListingFieldColumns);
        std::memcpy(out + ListingFieldColumns, text, length);
        out[ListingFieldColumns + length] = '\r';
        out[ListingFieldColumns + length + 1] = '\n';
        listingFile.used += ListingFieldColumns + length + 2;
    }
    if (hexOn) appendHexPairs(listingLine);
}

void writeListingText(const char* text, std::size_t length) {
    platform::writeBytes(listingFile, text, length);
    platform::writeLineEnd(listingFile);
}

std::uint64_t closeOutputs() {
    if (listingOn) {
        platform::writeLineEnd(listingFile);
        writeErrorSummary(listingFile, lineErrors);
        platform::writeLineEnd(listingFile);
        platform::writeLineEnd(listingFile);
        listingOn = false;
        platform::closeOutputFile(listingFile);
    }
    if (hexOn) {
        hexOn = false;
        closeHexFile();
    }
    return lineErrors;
}

void writeErrorSummary(platform::OutputFile& file, std::uint64_t errors) {
    if (errors == 0) {
        platform::writeText(file, " No errors.");
    } else {
        platform::writeNumber(file, errors, ErrorCountWidth);
        platform::writeText(file, " errors.");  // the plural also for one
    }
}

void abandonOutputs() {
    listingOn = false;
    hexOn = false;
    platform::abandonOutputFile(listingFile);
    abandonHexFile();
    abandonObjectFile();
}

const char* listingFields() {
    return listingLine;
}

std::uint64_t errorCount() {
    return lineErrors;
}

}  // namespace output
