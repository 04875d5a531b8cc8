#include "output/counters.h"

#include "output/listing.h"
#include "output/object_file.h"
#include "output/output_state.h"

namespace output {

// Module state of the output side, kept here deliberately: one assembly runs
// at a time and every operation works on the same counters and switches.
LocationCounters locationCounters;  // the three counters and the current section
bool listingOn = false;             // the listing file is open
bool hexOn = false;                 // the hex file is open
bool objectOn = false;              // the object writer writes records

namespace {

bool outputPass = false;  // emitted bytes are shown and written

}  // namespace

void resetOutput() {
    locationCounters = LocationCounters{{0, 0, 0}, Absolute};
    listingOn = false;
    hexOn = false;
    objectOn = false;
    outputPass = false;
    resetHexFile();
    resetObjectFile();
    resetListingLine();
}

void resetCounters() {
    locationCounters.counter[Absolute] = 0;
    locationCounters.counter[Relocatable] = 0;
    locationCounters.current = Absolute;
}

void setOutputPass(bool on) {
    outputPass = on;
}

void bumpCounter() {
    Word& counter = locationCounters.counter[locationCounters.current];
    counter = static_cast<Word>(counter + 1);
}

void setCounter(Word value, RelocKind kind) {
    if (kind != locationCounters.current) {
        setError('X');
        locationCounters.current = kind;
    }
    locationCounters.counter[locationCounters.current] = value;
}

ExprResult getCounter() {
    return ExprResult{locationCounters.counter[locationCounters.current], locationCounters.current};
}

void selectSection(Section section) {
    locationCounters.current = section;
}

void emitByte(Byte byte, int position, bool wordFlag, RelocKind kind) {
    if (outputPass) {
        formatHexByte(byte, listingLine, ByteFieldColumn[position]);
        if (kind != Absolute) listingLine[RelocMarkColumn] = '"';
        // The object writer reads the counter before it moves: the byte's own address.
        if (objectOn) objAddByte(byte, wordFlag, kind, "");
    }
    bumpCounter();
}

void putAddress() {
    formatHexWord(locationCounters.counter[locationCounters.current], listingLine + AddressColumn);
    if (locationCounters.current == Relocatable) listingLine[SectionMarkColumn] = '"';
}

}  // namespace output
