#include "as85/driver.h"

#include "as85/directives.h"
#include "as85/encoder.h"
#include "as85/expressions.h"
#include "as85/mnemonics.h"
#include "as85/scanner.h"
#include "output/counters.h"
#include "output/file_names.h"
#include "output/listing.h"
#include "output/object_file.h"
#include "platform/file_failure.h"
#include "platform/output_file.h"
#include "platform/source_file.h"
#include "symbolta/symbol_listing.h"
#include "symbolta/symbol_table.h"

namespace as85 {

// The run's state, module-wide on purpose: one run is one assembly.
bool endSeen = false;
bool startGiven = false;
Word startAddress = 0;
RelocKind startKind = Absolute;

namespace {

bool objectOutput = false;  // write the header and end records of the object file

constexpr Byte HeaderRecordLength = 2;

void consoleLine(const char* text) {
    platform::writeText(platform::console(), text);
    platform::writeLineEnd(platform::console());
}

void printBanner() {
    platform::writeLineEnd(platform::console());
    consoleLine(" Orsaketh");
    consoleLine("                Veltrandor");
    consoleLine("       ******* 8085/8080 Cross Assembler *******");
    platform::writeLineEnd(platform::console());
}

// The first parameter, whole, after its leading blanks; null when there is
// none or it holds only blanks. Names are not cut at a blank or a length:
// a cut name would read or overwrite a file the user did not name.
const char* readCommandLine(int argc, const char* const* argv) {
    if (argc < 2 || argv[1] == nullptr) return nullptr;
    const char* name = argv[1];
    while (*name == ' ') ++name;
    return *name == '\0' ? nullptr : name;
}

// label      -> name ':'
// assignment -> name '=' expression
// Takes any number of labels and assignments off the statement, listing the
// lines that hold nothing else, and returns with the statement's first other
// token current.
void processLabels() {
    for (;;) {
        if (tokenKind == EndOfStatement) {
            if (sourceExhausted()) return;
            if (passNumber > 1) output::writeListingLine(lineBuffer);
            getToken();
        } else if (tokenKind != Identifier) {
            return;
        } else if (lookAhead == ':') {
            ExprResult counter = output::getCounter();
            symbolta::defineSymbol(tokenName, counter.value, false, counter.kind);
            getToken();
            getToken();
        } else if (lookAhead == '=') {
            bool toCounter = symbolta::isDotName(tokenName);
            // Entering the name now fixes its characters in the pool before
            // the expression's identifiers are captured over them.
            NameRef name = tokenName;
            bool inTable = !toCounter && symbolta::lookupSymbol(name).inTable;
            getToken();
            getToken();
            ExprResult value = evalExpression();
            if (toCounter) {
                output::setCounter(value.value, value.kind);
            } else if (inTable) {
                symbolta::defineSymbol(name, value.value, true, value.kind);
            }
            checkEndOfStatement();
        } else {
            return;
        }
    }
}

void assembleStatement() {
    getToken();
    processLabels();
    // Without .END the pass ends with the file.
    if (sourceExhausted()) {
        endSeen = true;
        return;
    }
    MnemonicMatch match = lookupMnemonic();
    if (match.format > 0) {
        encodeInstruction(match.opcode, match.format);
    } else {
        doDirective(static_cast<OperandFormat>(-match.format));
    }
    checkEndOfStatement();
    if (passNumber > 1) output::writeListingLine(lineBuffer);
}

void runPass(const char* sourceName) {
    endSeen = false;
    output::resetCounters();
    openSource(sourceName);
    while (!endSeen) assembleStatement();
    closeSource();
}

void writeHeaderRecord() {
    Byte checksum = 0;
    Word counter = output::getCounter().value;
    output::objWriteByte(output::HeaderRecordType, checksum);
    output::objWriteByte(HeaderRecordLength, checksum);
    output::objWriteByte(static_cast<Byte>(counter & 0xFF), checksum);
    output::objWriteByte(static_cast<Byte>(counter >> 8), checksum);
    output::objWriteByte(checksum, checksum);
}

void writeEndRecord() {
    Byte checksum = 0;
    output::objWriteByte(startKind == Relocatable ? output::RelocatableEndRecordType : output::EndRecordType,
                         checksum);
    if (startGiven) {
        output::objWriteByte(2, checksum);
        output::objWriteByte(static_cast<Byte>(startAddress & 0xFF), checksum);
        output::objWriteByte(static_cast<Byte>(startAddress >> 8), checksum);
    } else {
        output::objWriteByte(0, checksum);
    }
    output::objWriteByte(checksum, checksum);
}

// Pass 1 fills the symbol table; the listing and hex files are created only
// then, headed by the table; pass 2 makes the output.
void assemble(const char* sourceName) {
    passNumber = 1;
    runPass(sourceName);
    output::openOutputs(true, true);
    symbolta::listSymbols();
    if (objectOutput) writeHeaderRecord();
    passNumber = 2;
    runPass(sourceName);
    if (objectOutput) {
        output::objFlush();
        writeEndRecord();
    }
}

void resetModules() {
    output::initOutput();
    symbolta::initSymbols();
    resetScanner();
    passNumber = 1;
    endSeen = false;
    objectOutput = false;
    startGiven = false;
    startKind = Absolute;
    startAddress = 0;
}

// Steps shared by the program and its object-writing variant, from the
// derived names to the summary line.
int assembleAndReport(const char* sourceName, bool withObject) {
    try {
        output::deriveFileNames(sourceName);
        if (withObject) {
            output::openObjectFile(output::objectName());
            output::setObjectOn(true);
            objectOutput = true;
        }
        assemble(sourceName);
        std::uint64_t errors = output::closeOutputs();
        if (withObject) output::closeObjectFile();
        output::writeErrorSummary(platform::console(), errors);
        platform::writeLineEnd(platform::console());
        platform::flushConsole();
        return 0;
    } catch (const platform::FileFailure& failure) {
        platform::abandonSourceFile();
        output::abandonOutputs();
        platform::flushConsole();
        return failure.exitStatus;
    }
}

}  // namespace

int runAs85(int argc, const char* const* argv) {
    resetModules();
    printBanner();
    const char* sourceName = readCommandLine(argc, argv);
    if (sourceName == nullptr) {
        consoleLine("You have to supply a source file name.");
        platform::flushConsole();
        return 0;
    }
    return assembleAndReport(sourceName, false);
}

int runAs85WithObject(const char* sourceName) {
    resetModules();
    printBanner();
    return assembleAndReport(sourceName, true);
}

}  // namespace as85
