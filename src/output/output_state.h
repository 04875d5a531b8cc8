// State that the files of the output module share among themselves and that
// no other module touches.
#pragma once

#include "output/listing_layout.h"
#include "types/types.h"

namespace output {

struct LocationCounters {
    Word counter[3];  // indexed by RelocKind: the address of each section's next byte
    Section current;
};

extern LocationCounters locationCounters;

// The listing line being built, as its first 16 columns (listing.h).
extern char listingLine[ListingFieldColumns];

// The output switches: which outputs are open and receive what pass 2 makes.
extern bool listingOn;
extern bool hexOn;
extern bool objectOn;

// The hex file's side of the listing (hex_file.cpp).
void createHexFile(const char* name);
void appendHexPairs(const char* fields);
void closeHexFile();
void abandonHexFile();
void resetHexFile();

// The object writer's buffer and address (object_file.cpp).
void resetObjectFile();

}  // namespace output
