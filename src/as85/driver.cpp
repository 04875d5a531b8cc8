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

namespace {

// The run's state, module-wide on purpose: one run is one assembly. The
// directives change it only through endOfSource and setStartAddress.
struct RunState {
    int pass = 1;               // 1 or 2
    bool endSeen = false;       // .END was met: the pass ends after this statement
    bool startGiven = false;    // .END carried a start address
    ExprResult start{0, Absolute};  // ... this one
    bool objectOutput = false;  // write the header and end records of the object file
};

RunState run;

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
            if (run.pass > 1) output::writeListingLine(lineBuffer);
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
        run.endSeen = true;
        return;
    }
    MnemonicMatch match = lookupMnemonic();
    if (match.format > 0) {
        encodeInstruction(match.opcode, match.format);
    } else {
        doDirective(static_cast<OperandFormat>(-match.format));
    }
    checkEndOfStatement();
    if (run.pass > 1) output::writeListingLine(lineBuffer);
}

void runPass(int pass, const char* sourceName) {
    run.pass = pass;
    run.endSeen = false;
    output::resetCounters();
    output::setOutputPass(pass > 1);
    openSource(sourceName);
    while (!run.endSeen) assembleStatement();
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
    output::objWriteByte(run.start.kind == Relocatable ? output::RelocatableEndRecordType : output::EndRecordType,
                         checksum);
    if (run.startGiven) {
        output::objWriteByte(2, checksum);
        output::objWriteByte(static_cast<Byte>(run.start.value & 0xFF), checksum);
        output::objWriteByte(static_cast<Byte>(run.start.value >> 8), checksum);
    } else {
        output::objWriteByte(0, checksum);
    }
    output::objWriteByte(checksum, checksum);
}

// Pass 1 fills the symbol table; the listing and hex files are created only
// then, headed by the table; pass 2 makes the output. In pass 1 a definition
// may replace an external name (the .GLOBL may come first); from pass 2 on
// that is a redefinition like any other.
void assemble(const char* sourceName) {
    runPass(1, sourceName);
    output::openOutputs(true, true);
    symbolta::listSymbols();
    symbolta::endFirstPassMode();
    if (run.objectOutput) writeHeaderRecord();
    runPass(2, sourceName);
    if (run.objectOutput) {
        output::objFlush();
        writeEndRecord();
    }
}

// Steps shared by the program and its object-writing variant, from the
// derived names to the summary line.
int assembleAndReport(const char* sourceName, bool withObject) {
    try {
        output::deriveFileNames(sourceName);
        if (withObject) {
            output::openObjectFile(output::objectName());
            output::setObjectOn(true);
            run.objectOutput = true;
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

void endOfSource() {
    run.endSeen = true;
}

void setStartAddress(ExprResult start) {
    run.startGiven = true;
    run.start = start;
}

int currentPass() {
    return run.pass;
}

StartAddress startAddress() {
    return StartAddress{run.startGiven, run.start};
}

void resetModules(int pass) {
    output::resetOutput();
    symbolta::resetSymbols();
    resetScanner();
    run = RunState{};
    run.pass = pass;
    output::setOutputPass(pass > 1);
}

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
