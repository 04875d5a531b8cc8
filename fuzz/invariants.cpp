/*
 * Runs the as85 assembler on a given source in a per-process temporary folder and checks what it
 * leaves behind. assembleBytes writes the source as F.ASM, captures the console in a memory buffer
 * and reads back the listing, hex and object files into an Outcome. checkInvariants then checks
 * the listing's fixed columns, its error count, the console text and the hex file against that
 * Outcome. checkObjectFile checks that the object file's checksummed records carry the same bytes
 * as the hex file. workFolder, fail, smallProgramListing and listedBytes serve the fuzz targets: a
 * shared folder, an aborting report, a listing assembled once, and the listing's bytes by address.
 */
#include "invariants.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "as85/driver.h"
#include "platform/output_file.h"

namespace as85fuzz {

namespace {

// The exact console text before the summary line; checkInvariants accepts a console only if it is
// this banner, the summary line and CR LF, with nothing else.
constexpr std::string_view Banner =
    "\r\n"
    " Orsaketh\r\n"
    "                Veltrandor\r\n"
    "       ******* 8085/8080 Cross Assembler *******\r\n"
    "\r\n";

// A line's column 0 holds either a blank (no error) or one of these letters.
constexpr std::string_view ErrorLetters = "V'TXU)QRDH,AGMOS";
// Width of the fixed field prefix of each code line; the echoed source text starts at column 16.
constexpr std::size_t FieldColumns = 16;
// Start columns of the up to three byte fields, two hex digits each (7-8, 10-11, 13-14), with the
// blanks at 9 and 12 checked by checkFields.
constexpr std::size_t ByteColumns[3] = {7, 10, 13};
// So each rebuilt hex-file line holds 32 hex digits, that is 16 bytes.
constexpr std::size_t PairsPerHexLine = 16;
constexpr std::size_t LineWidth = 80;

// Object records: type, body length, body, XOR checksum.
constexpr unsigned char HeaderRecord = 0x05;
// Data records' bodies start with two bytes that are not data; checkObjectFile reads data from
// body index 2 on.
constexpr unsigned char AbsoluteData = 0x02;
constexpr unsigned char SectionData = 0x82;
constexpr unsigned char Relocation = 0x03;
constexpr unsigned char EndRecord = 0x01;
constexpr unsigned char RelocatableEnd = 0x81;
// Data bytes per record, so a data record's length byte ranges from 3 to 34.
constexpr std::size_t MaxRecordData = 32;
constexpr std::size_t MaxRelocationBytes = 32;

// The console of a run is a banner and one short line; a failure report
// names the file. Far more than either needs.
char consoleBuffer[1 << 16];

// False only when the file cannot be opened, so an existing empty file gives true and empty
// content; the loop ends at the first short read.
bool readWholeFile(const std::string& path, std::string& content) {
    content.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char chunk[1 << 14];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, n);
    std::fclose(file);
    return true;
}

// True only when every byte was written and the close succeeded, which is when buffered output is
// flushed.
bool writeWholeFile(const std::string& path, std::string_view content) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
    return std::fclose(file) == 0 && written;
}

// Only uppercase digits count, so a listing or hex field in lowercase is rejected as malformed.
bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// An empty view counts as blank here and as a hex run in isHexRun; checkFields only passes them
// fixed-width slices of a line of at least 16 characters.
bool isBlankRun(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

bool isHexRun(std::string_view text) {
    for (char c : text) {
        if (!isHexDigit(c)) return false;
    }
    return true;
}

// Splits at CR LF; false when the text does not end with one, or holds a
// line feed or carriage return outside a line end.
bool splitLines(std::string_view text, std::vector<std::string_view>& lines) {
    lines.clear();
    std::size_t start = 0;
    // Empty text yields no lines and true.
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string_view::npos) return false;
        std::string_view line = text.substr(start, end - start);
        // A lone CR or LF inside a line rejects the whole text.
        if (line.find_first_of("\r\n") != std::string_view::npos) return false;
        lines.push_back(line);
        start = end + 2;
    }
    return true;
}

// The count is right-aligned in six columns: 3 gives "     3 errors.", and 1234567 gives "1234567
// errors." without padding; the plural is used even for one.
std::string summaryLine(std::size_t errors) {
    if (errors == 0) return " No errors.";
    std::string digits = std::to_string(errors);
    if (digits.size() < 6) digits.insert(0, 6 - digits.size(), ' ');
    return digits + " errors.";
}

// Keeps at most 40 characters and turns control and non-ASCII bytes into '?', so the failure
// report stays one printable line.
std::string describeLine(std::size_t index, std::string_view line, const char* what) {
    std::string text(line.substr(0, 40));
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
    }
    return "listing line " + std::to_string(index) + " \"" + text + "\": " + what;
}

// The first 16 columns: letter, blank, address, section mark, three byte
// fields with blanks between them, relocation mark. Bytes never stand on a
// line without its address.
std::string checkFields(std::size_t index, std::string_view line) {
    // Testing the length first keeps every fixed index below, up to column 15, in range.
    if (line.size() < FieldColumns) return describeLine(index, line, "shorter than its 16 field columns");
    if (line[0] != ' ' && ErrorLetters.find(line[0]) == std::string_view::npos) {
        return describeLine(index, line, "unknown error letter");
    }
    // Column 1 follows the letter; 9 and 12 separate the first, second and third byte fields.
    if (line[1] != ' ' || line[9] != ' ' || line[12] != ' ') return describeLine(index, line, "separator not blank");
    std::string_view address = line.substr(2, 4);
    bool hasAddress = isHexRun(address);
    // The address is either four uppercase hex digits or four blanks.
    if (!hasAddress && !isBlankRun(address)) return describeLine(index, line, "malformed address");
    if (line[6] != ' ' && line[6] != '"') return describeLine(index, line, "malformed section mark");
    if (line[6] == '"' && !hasAddress) return describeLine(index, line, "section mark without address");
    if (line[15] != ' ' && line[15] != '"') return describeLine(index, line, "malformed relocation mark");
    bool hasBytes = false;
    // Each byte field is two hex digits or two blanks; a half-filled pair such as "A " is
    // malformed.
    for (std::size_t column : ByteColumns) {
        std::string_view pair = line.substr(column, 2);
        if (isHexRun(pair)) {
            hasBytes = true;
        } else if (!isBlankRun(pair)) {
            return describeLine(index, line, "malformed byte field");
        }
    }
    if (hasBytes && !hasAddress) return describeLine(index, line, "bytes without an address");
    if (line[15] == '"' && !hasBytes) return describeLine(index, line, "relocation mark without bytes");
    std::string_view text = line.substr(FieldColumns);
    // The two-character length is needed so the NUL is part of the set rather than ending the
    // string.
    if (text.find_first_of(std::string_view("\0\x1A", 2)) != std::string_view::npos) {
        return describeLine(index, line, "source text holds a NUL or Ctrl-Z");
    }
    return {};
}

}  // namespace

// Removes any listing, hex and object files left by an earlier input before the run, so that a
// file found afterwards was written by this run. When F.ASM cannot be written, only the console
// message is set and nothing is run.
Outcome assembleBytes(std::string_view source, const std::string& folder, bool withObject) {
    Outcome outcome;
    const std::string base = folder + "/F";
    const std::string sourcePath = base + ".ASM";
    const std::string listingPath = base + ".LST";
    const std::string hexPath = base + ".HEX";
    const std::string objectPath = base + ".OBJ";
    std::remove(listingPath.c_str());
    std::remove(hexPath.c_str());
    std::remove(objectPath.c_str());
    if (!writeWholeFile(sourcePath, source)) {
        outcome.console = "cannot write " + sourcePath;
        return outcome;
    }

    // A POSIX memory stream over the static buffer; output beyond its 64 KiB is not kept.
    std::FILE* console = fmemopen(consoleBuffer, sizeof consoleBuffer, "w");
    if (console == nullptr) {
        outcome.console = "cannot open a memory stream for the console";
        return outcome;
    }
    platform::setConsoleStream(console);
    if (withObject) {
        outcome.status = as85::runAs85WithObject(sourcePath.c_str());
    } else {
        const char* argv[] = {"as85", sourcePath.c_str(), nullptr};
        outcome.status = as85::runAs85(2, argv);
    }
    // Reset before the close, so the platform layer never holds a closed stream.
    platform::setConsoleStream(nullptr);
    // The position after the run is the count of bytes written; a failing ftell gives -1, and the
    // console is then taken as empty.
    long written = std::ftell(console);
    std::fclose(console);
    outcome.console.assign(consoleBuffer, written > 0 ? static_cast<std::size_t>(written) : 0);

    // A missing file leaves its flag false and its string empty.
    outcome.listingExists = readWholeFile(listingPath, outcome.listing);
    outcome.hexExists = readWholeFile(hexPath, outcome.hex);
    outcome.objectExists = readWholeFile(objectPath, outcome.object);
    return outcome;
}

// Returns the empty string when every rule holds, else the first broken one; status, both files
// and CR LF line ends are tested first.
std::string checkInvariants(const Outcome& outcome) {
    if (outcome.status != 0) return "exit status " + std::to_string(outcome.status) + ", console: " + outcome.console;
    if (!outcome.listingExists) return "no listing file";
    if (!outcome.hexExists) return "no hex file";

    std::vector<std::string_view> lines;
    if (!splitLines(outcome.listing, lines)) return "listing lines do not all end with CR LF";

    // The symbol table runs up to the first empty line.
    std::size_t first = 0;
    // The symbol table is every line before the first empty one, so an empty first line means an
    // empty table.
    while (first < lines.size() && !lines[first].empty()) {
        std::string_view line = lines[first];
        if (line.size() > LineWidth) return describeLine(first, line, "symbol line longer than 80 characters");
        if (line.back() == ' ') return describeLine(first, line, "symbol line ends in a blank");
        ++first;
    }
    if (first == lines.size()) return "symbol table not followed by an empty line";
    ++first;

    // The trailer: an empty line, the count, an empty line.
    if (lines.size() < first + 3) return "listing has no trailer";
    std::size_t end = lines.size() - 3;
    if (!lines[end].empty() || !lines[end + 2].empty()) return "trailer not framed by empty lines";

    std::string pairs;
    std::size_t flagged = 0;
    for (std::size_t i = first; i < end; ++i) {
        std::string fault = checkFields(i, lines[i]);
        if (!fault.empty()) return fault;
        // Counted lines must match the summary, so every letter in column 0 stands for one
        // reported error.
        if (lines[i][0] != ' ') ++flagged;
        for (std::size_t column : ByteColumns) {
            // A non-blank first digit is enough here, since checkFields has already accepted the
            // field.
            if (lines[i][column] != ' ') pairs.append(lines[i].substr(column, 2));
        }
    }

    std::string summary = summaryLine(flagged);
    if (lines[end + 1] != summary) {
        return "listing trailer \"" + std::string(lines[end + 1]) + "\" but " + std::to_string(flagged) +
               " lines carry a letter";
    }
    if (outcome.console != std::string(Banner) + summary + "\r\n") return "console: " + outcome.console;

    std::string expectedHex;
    // Cuts the pairs into 32-digit lines, each ending in CR LF: 40 bytes give lines of 16, 16 and
    // 8 bytes, and no bytes give an empty hex file.
    for (std::size_t at = 0; at < pairs.size(); at += 2 * PairsPerHexLine) {
        expectedHex.append(pairs, at, 2 * PairsPerHexLine);
        expectedHex.append("\r\n");
    }
    if (outcome.hex != expectedHex) {
        std::size_t at = 0;
        while (at < expectedHex.size() && at < outcome.hex.size() && expectedHex[at] == outcome.hex[at]) ++at;
        return "hex file differs from the listing's bytes at offset " + std::to_string(at) + " (hex file " +
               std::to_string(outcome.hex.size()) + " bytes, listing gives " + std::to_string(expectedHex.size()) +
               ")";
    }
    return {};
}

// Each record is type, length, body and checksum; the data bytes of all data records, written as
// uppercase hex, must equal the hex file's digits with line ends removed.
std::string checkObjectFile(const Outcome& outcome) {
    if (!outcome.objectExists) return "no object file";
    std::string hexBytes;
    for (char c : outcome.hex) {
        if (c != '\r' && c != '\n') hexBytes += c;
    }

    const std::string& file = outcome.object;
    std::string dataBytes;
    std::size_t at = 0;
    std::size_t records = 0;
    std::size_t lastDataLength = 0;  // of the record just before, 0 when that was no data record
    unsigned char lastType = 0;
    while (at < file.size()) {
        std::string where = "object record " + std::to_string(records) + " at byte " + std::to_string(at);
        // Three bytes is the smallest record: type, length and checksum with an empty body.
        if (file.size() - at < 3) return where + ": cut short";
        auto type = static_cast<unsigned char>(file[at]);
        std::size_t length = static_cast<unsigned char>(file[at + 1]);
        if (file.size() - at < length + 3) return where + ": body runs past the end of the file";
        unsigned char sum = 0;
        // The XOR of every byte of the record including the checksum must be zero: type 01, length
        // 00 and checksum 01 give 01^00^01 = 0.
        for (std::size_t i = 0; i < length + 3; ++i) sum = static_cast<unsigned char>(sum ^ file[at + i]);
        if (sum != 0) return where + ": checksum does not hold";
        const char* body = file.data() + at + 2;

        // Only the header's type and two-byte length are tested; its body is not.
        if (records == 0 && (type != HeaderRecord || length != 2)) return where + ": not a header record";
        std::size_t dataLength = 0;
        if (type == AbsoluteData || type == SectionData) {
            if (length < 3 || length > MaxRecordData + 2) return where + ": data record of " + std::to_string(length);
            dataLength = length - 2;
            for (std::size_t i = 2; i < length; ++i) {
                static constexpr char Digits[] = "0123456789ABCDEF";
                auto b = static_cast<unsigned char>(body[i]);
                dataBytes += Digits[b >> 4];
                dataBytes += Digits[b & 0xF];
            }
        } else if (type == Relocation) {
            // lastDataLength is zero after every record that is not a data record, including a
            // relocation record, so each relocation record must come right after a data record.
            if (lastDataLength == 0) return where + ": relocation record without its data record";
            if (length == 0 || length > MaxRelocationBytes) return where + ": relocation record of " + std::to_string(length);
            for (std::size_t i = 0; i < length;) {
                auto entry = static_cast<unsigned char>(body[i]);
                // The low seven bits pick the entry size: 1 gives two bytes and 2 gives three,
                // whose last byte must be zero. The second byte is an offset into the preceding
                // data, so with four data bytes an offset of 4 is rejected.
                if ((entry & 0x7F) != 1 && (entry & 0x7F) != 2) return where + ": unknown relocation entry";
                std::size_t size = (entry & 0x7F) == 2 ? 3 : 2;
                if (i + size > length) return where + ": relocation entry cut short";
                if (static_cast<unsigned char>(body[i + 1]) >= lastDataLength) return where + ": entry outside its data";
                if (size == 3 && body[i + 2] != 0) return where + ": external entry with a name";
                i += size;
            }
        } else if (type == EndRecord || type == RelocatableEnd) {
            // An end record has an empty or two-byte body and must be the last record in the file.
            if (length != 0 && length != 2) return where + ": end record of " + std::to_string(length);
            if (at + length + 3 != file.size()) return where + ": end record before the end of the file";
        } else if (records != 0) {
            return where + ": unknown record type " + std::to_string(type);
        }
        lastDataLength = dataLength;
        lastType = type;
        at += length + 3;
        ++records;
    }
    // Also catches an empty object file and one cut off before its end record.
    if (records == 0 || (lastType != EndRecord && lastType != RelocatableEnd)) return "object file has no end record";
    if (dataBytes != hexBytes) {
        return "object data (" + std::to_string(dataBytes.size() / 2) + " bytes) differ from the hex file (" +
               std::to_string(hexBytes.size() / 2) + " bytes)";
    }
    return {};
}

// Created on the first call, named by process id so that separate processes get separate folders,
// and removed recursively at exit with errors ignored.
const std::string& workFolder() {
    // Never destroyed, so that the removal at exit can still name it.
    static const std::string* const folder = [] {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("as85-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(workFolder(), ignored);
        });
        return new std::string(path.string());
    }();
    return *folder;
}

// Aborting makes libFuzzer treat the input as a crash and keep it.
void fail(const char* target, const std::string& what) {
    std::fprintf(stderr, "%s: rule broken: %s\n", target, what.c_str());
    std::abort();
}

// Assembles the fixed program once into its own subfolder on the first call and aborts setup
// unless the console reports no errors; later calls return the same listing path.
const std::string& smallProgramListing() {
    static const std::string path = [] {
        constexpr std::string_view Source =
            "COUNT   = 5\n"
            "        JMP START\n"
            "TABLE:  .WORD START,LOOP,TWICE\n"
            "        .ASCII /OK/\n"
            "START:  LXI SP,0FF00H\n"
            "        MVI B,COUNT\n"
            "LOOP:   CALL TWICE\n"
            "        OUT 1\n"
            "        IN 2\n"
            "        RST 1\n"
            "        DCR B\n"
            "        JNZ LOOP\n"
            "        EI\n"
            "        HLT\n"
            "        JMP START\n"
            "TWICE:  ADD A\n"
            "        RET\n"
            "        .END START\n";
        const std::string folder = workFolder() + "/small";
        std::filesystem::create_directories(folder);
        const Outcome outcome = assembleBytes(Source, folder);
        if (outcome.console.find(" No errors.") == std::string::npos) fail("setup", "the small program has errors");
        return folder + "/F.LST";
    }();
    return path;
}

// Maps address to byte from the code lines that lie between the symbol table's empty line and the
// next empty line. Lines without a hex address are skipped, and each line's bytes take rising
// addresses until its first blank field: "  0100  3E 05" gives 0100 to 3E and 0101 to 05. Text
// with bad line ends gives an empty map.
std::map<std::uint16_t, std::uint8_t> listedBytes(std::string_view listing) {
    std::map<std::uint16_t, std::uint8_t> bytes;
    std::vector<std::string_view> lines;
    if (!splitLines(listing, lines)) return bytes;
    std::size_t i = 0;
    while (i < lines.size() && !lines[i].empty()) ++i;
    for (++i; i < lines.size() && !lines[i].empty(); ++i) {
        std::string_view line = lines[i];
        if (line.size() < FieldColumns || !isHexRun(line.substr(2, 4))) continue;
        auto address = static_cast<std::uint16_t>(std::strtoul(std::string(line.substr(2, 4)).c_str(), nullptr, 16));
        for (std::size_t column : ByteColumns) {
            if (!isHexRun(line.substr(column, 2)) || line[column] == ' ') break;
            // The address is 16-bit, so a byte after FFFF goes to 0000.
            bytes[address++] =
                static_cast<std::uint8_t>(std::strtoul(std::string(line.substr(column, 2)).c_str(), nullptr, 16));
        }
    }
    return bytes;
}

}  // namespace as85fuzz
