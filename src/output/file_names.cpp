#include "output/file_names.h"

#include <string>

#include "platform/source_file.h"

namespace output {

namespace {

// Built once at start-up, before anything is assembled; names are as long as
// the host allows.
std::string listing;  // the source name with ".LST"
std::string hex;      // with ".HEX"
std::string object;   // with ".OBJ", derived but never created by a normal run
std::string source;   // the source name itself

}  // namespace

void deriveFileNames(const char* sourceName) {
    source = sourceName;
    std::string base = sourceName;
    // The last '.' anywhere counts, even one in a folder name, so that
    // WORK.V2/PROG gives WORK.LST: users' scripts rely on these names.
    std::string::size_type dot = base.rfind('.');
    if (dot != std::string::npos) base.erase(dot);
    listing = base + ".LST";
    hex = base + ".HEX";
    object = base + ".OBJ";
}

const char* listingName() {
    return listing.c_str();
}

const char* hexName() {
    return hex.c_str();
}

const char* objectName() {
    return object.c_str();
}

}  // namespace output

namespace output {

bool isSourceFile(const char* name) {
    return platform::sameFile(source.c_str(), name);
}

}  // namespace output
