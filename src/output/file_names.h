// The names of the listing, hex and object files, derived once from the
// source name: the text after its last '.' is replaced by the extension.
#pragma once

namespace output {

void deriveFileNames(const char* sourceName);

const char* listingName();
const char* hexName();
const char* objectName();

// Whether the name reaches the source file itself (by identity, so that
// links and case-blind file systems are caught): no output may be created
// over the source.
bool isSourceFile(const char* name);

}  // namespace output
