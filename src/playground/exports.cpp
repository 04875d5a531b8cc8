/*
 * Exposes the page's C entry points over one module-wide assembly result and one simulator
 * session. pg_assemble fills lastAssembly, pg_load hands its listing to the session, and the run,
 * step and inspection calls then act on that session. Replies are built by hand as JSON, as
 * blank-separated numbers or as newline-separated lines, each in its own long-lived string. The
 * add* helpers decide whether a comma is needed from the reply's length, so each object or array
 * must start as a bare '{' or '['. Board, ROM and input calls forward to the session and turn its
 * exceptions into reply text.
 */
#include "playground/exports.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "as85conv/convert.h"
#include "as85lst/listing_reader.h"
#include "as85sim/program_image.h"
#include "boards/board_file.h"
#include "boards/panel.h"
#include "playground/assembly.h"
#include "platform/numbers.h"
#include "playground/json.h"
#include "playground/session.h"
#include "sim/descriptions.h"
#include "sim/disassembler.h"

namespace {

// The page's one assembly and one simulator, module-wide on purpose: the
// page shows one program at a time.
playground::Assembly lastAssembly;
// Holds the loaded program, breakpoints, board and port inputs between calls; the simulator and
// board calls below all act on it.
playground::Session session;
// Cleared at the start of every pg_convert, so an unknown dialect leaves it empty.
std::string conversion;  // what pg_convert made: the text or its refusals
std::vector<std::size_t> conversionLines;  // and the source line of each line of its text
std::string conversionNotes;

// Each function that returns a string hands out its own buffer, so that the
// string stays valid until the next call of the same function, whatever is
// called in between.
std::string partReply;
std::string loadReply;
std::string stateReply;
std::string stackReply;
std::string eventsReply;
std::string conversionReply;
std::string conversionLinesReply;
std::string lineMapReply;
std::string hoverReply;
std::string conversionNotesReply;
std::string boardReply;
std::string boardPartsReply;
std::string romReply;
std::string panelReply;
std::string inputReply;
std::string inputsReply;

// A budget of T-states from the page's number: converting a negative, NaN
// or too large double to an integer is undefined, so those are clamped
// (nothing to spend, or as good as no end).
std::uint64_t budgetOf(double budget) {
    // NaN fails every comparison, so it is tested first; zero and negative budgets give 0.
    if (std::isnan(budget) || budget <= 0) return 0;
    // 2^63 is exactly representable as a double and below the uint64 maximum, so anything from it
    // up becomes 1<<63, and smaller values are truncated, e.g. 1000.7 gives 1000.
    constexpr double Largest = 0x1p63;
    return budget >= Largest ? std::uint64_t{1} << 63 : static_cast<std::uint64_t>(budget);
}

// Only the number 8080 chooses the 8080; every other number, 8085 or not, gives the 8085.
sim::Model modelOf(int model) {
    return model == 8080 ? sim::Model::I8080 : sim::Model::I8085;
}

// The comma rule: a reply holding only its opening '{' or '[' gets its first field bare, and any
// longer one gets a ',' first, so a caller must start the object with exactly one character.
void addField(std::string& json, const char* name, std::uint64_t value) {
    json += json.size() > 1 ? ",\"" : "\"";
    json += name;
    json += "\":";
    json += std::to_string(value);
}

// Writes the literal true or false, where addField would write 1 or 0.
void addFlag(std::string& json, const char* name, bool value) {
    json += json.size() > 1 ? ",\"" : "\"";
    json += name;
    json += value ? "\":true" : "\":false";
}

// An array of JSON strings, each escaped by appendJsonString, e.g. ["a","b"].
void addList(std::string& json, const char* name, const std::vector<std::string>& texts) {
    json += json.size() > 1 ? ",\"" : "\"";
    json += name;
    json += "\":[";
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) json += ',';
        playground::appendJsonString(json, texts[i]);
    }
    json += ']';
}

// Escaping keeps quotes, backslashes and control characters in names, descriptions or disassembly
// from breaking the object.
void addText(std::string& json, const char* name, const std::string& text) {
    json += json.size() > 1 ? ",\"" : "\"";
    json += name;
    json += "\":";
    playground::appendJsonString(json, text);
}

// E.g. {3, 3, 0, 7} gives "3 3 0 7"; an empty list gives an empty string.
std::string numbersSeparatedByBlanks(const std::vector<std::size_t>& numbers) {
    std::string text;
    for (std::size_t number : numbers) {
        if (!text.empty()) text += ' ';
        text += std::to_string(number);
    }
    return text;
}

// Only the low 16 bits are shown: the loop fills four digits from the right and shifts the rest
// away, e.g. 0x1A2B gives 1A2BH and 0x12345 gives 2345H.
std::string hexWord(std::uint32_t value) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text = "0000H";
    for (int i = 3; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = Digits[value & 0xF];
    return text;
}

// 16 binary digits in groups of four, as a source may write them with #.
std::string binaryWord(std::uint32_t value) {
    std::string text;
    for (int bit = 15; bit >= 0; --bit) {
        text += (value >> bit & 1) != 0 ? '1' : '0';
        if (bit % 4 == 0 && bit > 0) text += ' ';
    }
    return text + "#";
}

// E.g. 10 gives `000AH` = 10. = `0000 0000 0000 1010#`, the decimal marked with a dot.
std::string describeValue(std::uint32_t value) {
    std::string text = "`";
    text += hexWord(value);
    text += "` = ";
    text += std::to_string(value);
    text += ". = `";
    text += binaryWord(value);
    text += '`';
    return text;
}

std::string describeNumber(std::string_view word) {
    // Reads with a 32-bit ceiling so that a number too large for 16 bits is still recognised and
    // explained rather than falling through to the name lookup, e.g. 70000 is shown as its low
    // bits, 1170H = 4464.
    std::optional<std::uint32_t> value = platform::readNumber(word, 0xFFFFFFFF);
    if (!value) return {};
    if (*value <= 0xFFFF) return describeValue(*value);
    return "too large for 16 bits: the assembler keeps the low 16 bits, " + describeValue(*value & 0xFFFF);
}

// A name as the listing's symbol table shows it after the last assembly.
std::string describeName(std::string_view word) {
    // The word is compared upper-cased, so start and Start find the same entry.
    std::string name(word);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    as85lst::Listing listing;
    // The listing is parsed again on every hover; a listing that cannot be read, as before any
    // assembly, just gives no text.
    try {
        listing = as85lst::readListing(lastAssembly.listing, "listing");
    } catch (const as85lst::NotAListing&) {
        return {};
    }
    for (const as85lst::Symbol& symbol : listing.symbols) {
        if (symbol.name != name) continue;
        std::string text = "**";
        text += name;
        text += "**";
        if (!symbol.value) return text + ": never defined";
        // An assigned value reads NAME = value, a label reads NAME (label) value.
        text += symbol.assigned ? " = " : " (label) ";
        text += describeValue(*symbol.value);
        if (symbol.kind == '"') text += ", relocatable";
        if (symbol.kind == 'E') text += ", external";
        return text;
    }
    // A word not in the symbol table leaves the hover empty.
    return {};
}

}  // namespace

extern "C" {

int pg_assemble(const char* source, const char* fileName) {
    // Replaces the previous assembly entirely; the session keeps running whatever it loaded before
    // until pg_load is called.
    lastAssembly = playground::assemble(source, fileName);
    return lastAssembly.exitStatus;
}

const char* pg_assembly_part(int part) {
    switch (part) {
        // Copied into partReply, so the pointer stays valid even after a later pg_assemble
        // replaces lastAssembly.
        case 0: partReply = lastAssembly.console; break;
        case 1: partReply = lastAssembly.listing; break;
        case 2: partReply = lastAssembly.hex; break;
        case 3: partReply = lastAssembly.intelHex; break;
        case 4: partReply = lastAssembly.intelHexRefusals; break;
        case 5: partReply = lastAssembly.diagnostics; break;
        default: partReply.clear();
    }
    return partReply.c_str();
}

const char* pg_load(int model) {
    std::string& reply = loadReply;
    // Each reason from the session becomes one line; an empty reply means the listing loaded.
    reply.clear();
    for (const std::string& reason : session.load(lastAssembly.listing, lastAssembly.listingName, lastAssembly.start,
                                                            modelOf(model))) {
        reply += reason;
        reply += '\n';
    }
    return reply.c_str();
}

void pg_reset(int model) {
    session.reset(modelOf(model));
}

int pg_step() {
    // The ending's enum value is returned to the page as it is.
    return static_cast<int>(session.step());
}

int pg_run(double budget) {
    // budgetOf turns the page's double into a T-state count, so a NaN or negative budget passes 0.
    return static_cast<int>(session.run(budgetOf(budget)));
}

int pg_step_over(double budget) {
    return static_cast<int>(session.stepOver(budgetOf(budget)));
}

int pg_step_out(double budget) {
    return static_cast<int>(session.runToReturn(budgetOf(budget)));
}

const char* pg_state() {
    const sim::Machine& m = session.machine;
    const sim::Cpu& cpu = m.cpu;
    // line and next both use this address, so the listing line and the disassembly agree with at.
    const sim::Word at = session.simulator.shownPc();
    std::string& reply = stateReply;
    reply.clear();
    reply += '{';
    // Every entry goes through addField as an unsigned number, so flags such as halted and ie
    // reach the page as 0 or 1, not true or false; line is 0 when at maps to no listing line.
    const struct {
        const char* name;
        std::uint64_t value;
    } fields[] = {
        {"A", cpu.a}, {"F", cpu.f}, {"B", cpu.b}, {"C", cpu.c}, {"D", cpu.d}, {"E", cpu.e}, {"H", cpu.h},
        {"L", cpu.l}, {"SP", cpu.sp}, {"PC", cpu.pc}, {"tStates", m.tStates}, {"instructions", m.instructions},
        {"halted", cpu.halted}, {"ie", cpu.ie}, {"masks", cpu.masks}, {"sod", cpu.sod}, {"sid", cpu.sid},
        {"trapPending", cpu.trapPending}, {"rst75Pending", cpu.rst75Pending}, {"rst65", cpu.rst65},
        {"rst55", cpu.rst55}, {"model", cpu.model == sim::Model::I8080 ? 8080U : 8085U},
        {"at", at}, {"line", session.lineAt(at)}, {"loaded", session.loaded()},
    };
    for (const auto& field : fields) addField(reply, field.name, field.value);
    addText(reply, "flags", sim::flagLetters(cpu).text);
    addText(reply, "next", sim::disassembleAt(m, at).text);
    reply += "}";
    return reply.c_str();
}

const char* pg_stack(int count) {
    const sim::Machine& m = session.machine;
    std::string& reply = stackReply;
    reply.clear();
    reply += '[';
    auto address = m.cpu.sp;
    // Words are read two bytes apart, wrapping past FFFFH; at most 0x8000 words are shown, which
    // covers the 64K once, and a zero or negative count gives [].
    for (int shown = 0; shown < count && shown < 0x8000; ++shown, address = static_cast<sim::Word>(address + 2)) {
        // Little-endian: the low byte is at address, the high byte at address+1.
        const auto word = static_cast<sim::Word>(m.peek(address) | m.peek(static_cast<sim::Word>(address + 1)) << 8);
        // Words the simulator does not match to a call get call -1 and an empty next.
        const std::optional<sim::Word> call = session.simulator.callEndingAt(word);
        std::string entry = "{";
        addField(entry, "address", address);
        addField(entry, "word", word);
        entry += ",\"call\":";
        entry += call ? std::to_string(*call) : "-1";
        std::string callText;
        if (call) {
            // Three bytes from the call's address, wrapping like the stack walk, feed the labelled
            // disassembly of the call.
            const std::array<sim::Byte, 3> bytes = {m.peek(*call), m.peek(static_cast<sim::Word>(*call + 1)),
                                                    m.peek(static_cast<sim::Word>(*call + 2))};
            callText = sim::labelledInstruction(m.cpu.model, *call, bytes, session.labels());
        }
        addText(entry, "next", callText);
        if (shown > 0) reply += ',';
        reply += entry;
        reply += '}';
    }
    reply += "]";
    return reply.c_str();
}

void pg_set_register(const char* name, int value) {
    // The int is cut to 16 bits, so 0x12345 sets 2345H.
    session.simulator.setRegister(name, static_cast<sim::Word>(value));
}

int pg_peek(int address) {
    // The address wraps modulo 65536, e.g. 65537 reads address 1.
    return session.machine.peek(static_cast<sim::Word>(address));
}

void pg_poke(int address, int value) {
    session.machine.poke(static_cast<sim::Word>(address), static_cast<sim::Byte>(value));
}

int pg_toggle_breakpoint(int fileLine) {
    // A zero or negative line answers 0 without touching the session; a line that placed no bytes
    // also answers 0.
    return fileLine > 0 && session.toggleBreakpoint(static_cast<std::size_t>(fileLine)) ? 1 : 0;
}

void pg_raise(int line) {
    // A number outside 0..3 raises nothing.
    if (line >= 0 && line <= 3) session.simulator.raise(sim::Interrupt{static_cast<sim::Line>(line), 0, 0});
}

const char* pg_set_input(int port, const char* bytes) {
    std::string& reply = inputReply;
    reply.clear();
    std::string refused;
    const std::string_view text(bytes);
    std::vector<std::uint8_t> list;
    // Only blanks and tabs count as empty and give an empty list; anything else goes to
    // readNumberList with a ceiling of FFH.
    if (text.find_first_not_of(" \t") != std::string_view::npos) {
        const auto values = platform::readNumberList(text, 0xFF, &refused);
        if (!values) {
            // On a refusal the reply names the refused item and the number rule, and the port's
            // list is not changed.
            reply.append("'").append(refused).append("' is not ").append(platform::numberRule(0xFF));
            return reply.c_str();
        }
        std::transform(values->begin(), values->end(), std::back_inserter(list),
                       [](std::uint32_t value) { return static_cast<std::uint8_t>(value); });
    }
    // The port number is cut to 8 bits, so 256 sets port 0.
    session.setInput(static_cast<std::uint8_t>(port), std::move(list));
    return reply.c_str();
}

const char* pg_inputs() {
    std::string& reply = inputsReply;
    reply.clear();
    reply += '[';
    // The comma test on reply's length works because reply starts as '['.
    for (const auto& [port, bytes] : session.inputs().lists()) {
        std::string entry = "{";
        addField(entry, "port", port);
        addField(entry, "read", session.inputs().readCount(port));
        entry += ",\"bytes\":[";
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i > 0) entry += ',';
            entry += std::to_string(bytes[i]);
        }
        entry += "]}";
        if (reply.size() > 1) reply += ',';
        reply += entry;
    }
    reply += ']';
    return reply.c_str();
}

void pg_set_sid(int level) {
    session.machine.setSid(level != 0);
}

const char* pg_events() {
    std::string& reply = eventsReply;
    reply.clear();
    // takeEvents empties the queue, so each event is reported once, e.g. an OUT of 41H to port 1
    // at T-state 120 reads 120 1 65.
    for (const playground::PortEvent& event : session.takeEvents()) {
        reply += std::to_string(event.tStates);
        reply += ' ';
        reply += std::to_string(event.port);
        reply += ' ';
        reply += std::to_string(event.value);
        reply += '\n';
    }
    return reply.c_str();
}

int pg_convert(const char* source, const char* dialect) {
    // All three results are cleared first, so an unknown dialect leaves pg_conversion, its lines
    // and its notes empty.
    conversion.clear();
    conversionLines.clear();
    conversionNotes.clear();
    std::optional<as85conv::Dialect> named = as85conv::dialectNamed(dialect);
    if (!named) return -1;
    as85conv::Conversion result = as85conv::convert(source, *named);
    // The line map and the notes are kept even when lines are refused.
    conversionLines = std::move(result.lines);
    for (const as85conv::Refused& note : result.notes) {
        conversionNotes.append(std::to_string(note.line)).append(": ").append(note.reason).append("\n");
    }
    // With no refusals the converted text is the result and 0 is returned.
    if (result.refused.empty()) {
        conversion = std::move(result.text);
        return 0;
    }
    // Otherwise conversion holds only the refusals and the text is dropped; e.g. two refused lines
    // give two lines and return 2.
    for (const as85conv::Refused& refusal : result.refused) {
        conversion += std::to_string(refusal.line);
        conversion += ": ";
        conversion += refusal.reason;
        conversion += '\n';
    }
    return static_cast<int>(result.refused.size());
}

const char* pg_conversion() {
    // Copied into its own buffer so a later pg_convert cannot invalidate the pointer the page
    // holds.
    conversionReply = conversion;
    return conversionReply.c_str();
}

const char* pg_conversion_lines() {
    conversionLinesReply = numbersSeparatedByBlanks(conversionLines);
    return conversionLinesReply.c_str();
}

const char* pg_line_map() {
    // These numbers come from the last assembly, not from what the session loaded.
    lineMapReply = numbersSeparatedByBlanks(lastAssembly.sourceLines);
    return lineMapReply.c_str();
}

const char* pg_hover(const char* word) {
    const std::string_view text(word);
    // The order matters: a mnemonic or directive description wins, then a number, then a symbol
    // name, so a symbol spelled like a mnemonic shows the mnemonic's text.
    hoverReply = text.empty() ? std::string() : sim::describeWord(text);
    if (hoverReply.empty() && !text.empty()) hoverReply = describeNumber(text);
    if (hoverReply.empty() && !text.empty()) hoverReply = describeName(text);
    return hoverReply.c_str();
}

const char* pg_conversion_notes() {
    conversionNotesReply = conversionNotes;
    return conversionNotesReply.c_str();
}

int pg_read_number(const char* text, int max) {
    // A negative max would wrap to a huge unsigned ceiling, so it is answered with -1 first; since
    // max is an int, any value read fits back in an int.
    if (max < 0) return -1;
    std::optional<std::uint32_t> value = platform::readNumber(text, static_cast<std::uint32_t>(max));
    return value ? static_cast<int>(*value) : -1;
}

const char* pg_board(const char* nameOrText) {
    boardReply.clear();
    const std::string text = nameOrText;
    try {
        // An empty text means the bare processor: the board is removed and the reply is empty.
        if (text.empty()) {
            session.setBoard(std::nullopt);
            return boardReply.c_str();
        }
        const std::string_view builtin = boards::builtinBoardText(text);
        // A built-in name selects that board's text and lends its name to error messages; any
        // other text is read as a board file itself.
        boards::BoardSpec spec = builtin.empty() ? boards::readBoardFile(text, "board file") : boards::readBoardFile(builtin, text);
        // A page reads no file a board file names; the ROM input loads one.
        for (const boards::MemoryRange& range : spec.rom) {
            // The first range that names an image refuses the board before setBoard, so the
            // session keeps its current board.
            if (range.image.empty()) continue;
            boardReply = "the board file names the image " + range.image + ", which a page cannot read: leave it out "
                         "and load it with ROM";
            return boardReply.c_str();
        }
        // setBoard starts the board at reset, so a program loaded earlier is gone until the next
        // pg_load.
        session.setBoard(std::move(spec));
    } catch (const boards::BoardFileError& error) {
        boardReply = error.what();
    } catch (const boards::BoardError& error) {
        boardReply = error.what();
    }
    return boardReply.c_str();
}

const char* pg_board_parts() {
    std::string& reply = boardPartsReply;
    reply.clear();
    reply += '{';
    boards::Board* board = session.board();
    // Without a board the reply is {}.
    if (board == nullptr) return (reply += '}').c_str();
    const boards::BoardSpec& spec = board->spec();
    addText(reply, "name", spec.name);
    addText(reply, "description", spec.description);
    addField(reply, "clockHz", spec.clockHz);
    addFlag(reply, "display", board->hasDisplay());
    addText(reply, "digits", spec.panel.digits);
    std::vector<std::string> keys(spec.panel.keys.size());
    std::transform(spec.panel.keys.begin(), spec.panel.keys.end(), keys.begin(),
                   [](const boards::KeySpec& key) { return key.name; });
    addList(reply, "keys", keys);
    addFlag(reply, "leds", board->hasLeds());
    addFlag(reply, "switches", board->hasSwitches());
    addFlag(reply, "console", board->hasConsole());
    addFlag(reply, "terminalChoice", spec.console.kind == boards::ConsoleSpec::Kind::SidSod && spec.console.onlyWithTty);
    return (reply += '}').c_str();
}

void pg_board_terminal(int on) {
    session.setTerminal(on != 0);
}

const char* pg_rom(const unsigned char* bytes, int size, const char* fileName) {
    romReply.clear();
    try {
        // A size of 0 or below gives empty content, which puts the board's own ROM back.
        const std::string_view content(reinterpret_cast<const char*>(bytes), size > 0 ? static_cast<std::size_t>(size) : 0);
        session.setRom(content, fileName);
    } catch (const as85sim::LoadError& error) {
        // On a refusal the previous user ROM, if any, stays in place.
        romReply = error.what();
    }
    return romReply.c_str();
}

const char* pg_panel() {
    std::string& reply = panelReply;
    reply.clear();
    reply += '{';
    boards::Board* board = session.board();
    if (board == nullptr) return (reply += '}').c_str();
    addText(reply, "display", board->display());
    const std::vector<sim::Byte> digits = board->digitSegments();
    std::vector<std::string> segments(digits.size());
    // Each digit's segment byte becomes the names of its lit segments through boards::litSegments.
    std::transform(digits.begin(), digits.end(), segments.begin(), boards::litSegments);
    addList(reply, "segments", segments);
    addText(reply, "leds", board->leds());
    // takeConsole drains what the board printed, so each text reaches the page once.
    addText(reply, "console", session.takeConsole());
    return (reply += '}').c_str();
}

int pg_key(const char* name, int down) {
    boards::Board* board = session.board();
    if (board == nullptr) return 0;
    return (down != 0 ? board->keyDown(name) : board->keyUp(name)) ? 1 : 0;
}

void pg_type(int character) {
    // Typing with no board does nothing.
    if (boards::Board* board = session.board()) board->type(static_cast<sim::Byte>(character));
}

void pg_set_switches(int levels) {
    // Stored in the session even with no board, and applied to each board the session makes later.
    session.setSwitches(static_cast<std::uint8_t>(levels));
}

}
