/*
 * Joins the simulator to a program read from a listing and to an optional board. load and setBoard
 * both rebuild memory through place, which lays down the board's empty memory, then its ROM (the
 * user's or the built-in one), then the program's bytes, and hands the result to the simulator
 * before reset. reset builds the board object around the simulator anew each time, reapplying the
 * terminal choice and the last switch setting. Two maps tie listing lines to addresses for
 * breakpoints and for the current line; port events and console text queue up until taken.
 */
#include "playground/session.h"

#include <utility>

#include "as85lst/listing_reader.h"
#include "as85lst/memory_image.h"
#include "as85sim/rom_image.h"
#include "boards/board_file.h"

namespace playground {

// The simulator reports to this session; output and serialOutput below queue what it reports.
Session::Session() { simulator.setListener(this); }

std::vector<std::string> Session::load(const std::string& listing, const std::string& listingName,
                                       std::optional<std::uint16_t> start, sim::Model model) {
    // Everything from the previous program is dropped first, so a refused listing leaves no
    // program, no breakpoints and loaded() false.
    loaded_ = false;
    lineOfAddress_.clear();
    addressOfLine_.clear();
    labels_.clear();
    simulator.breakpoints.clearAll();
    program_.fill(0);
    programBytes_.reset();
    as85lst::MemoryImage image;
    sim::Labels readLabels;
    try {
        const as85lst::Listing read = as85lst::readListing(listing, listingName);
        readLabels = as85lst::addressLabels(read);
        image = as85lst::placeBytes(read, as85lst::CountedErrors::Refuse);
    } catch (const as85lst::NotAListing& notListing) {
        // A text that is no listing becomes the one refusal.
        image.refusals = {notListing.what()};
    }
    if (!image.refusals.empty()) {
        // On a refusal, memory is rebuilt without a program (board and ROM only, if any) and
        // started at 0.
        place(0, model);
        return image.refusals;
    }
    for (const as85lst::PlacedByte& placed : image.bytes) {
        program_[placed.address] = placed.value;
        programBytes_.set(placed.address);
        // Only the first byte of each listing line is mapped, so breakpoints sit on an
        // instruction's first byte and lineAt gives 0 for its later bytes.
        if (!addressOfLine_.contains(placed.fileLine)) {
            addressOfLine_[placed.fileLine] = placed.address;
            lineOfAddress_[placed.address] = placed.fileLine;
        }
    }
    labels_ = std::move(readLabels);
    // Starts at the .END address if given, else at the first placed byte's address, e.g. 0800H
    // when the first byte lands there, else at 0.
    place(start.value_or(image.bytes.empty() ? 0 : image.bytes.front().address), model);
    loaded_ = true;
    return {};
}

void Session::setBoard(std::optional<boards::BoardSpec> spec) {
    board_.reset();
    boardSpec_ = std::move(spec);
    try {
        startAtReset();
    } catch (const boards::BoardError&) {
        boardSpec_.reset();
        startAtReset();
        throw;
    }
}

void Session::setRom(std::string_view content, const std::string& name) {
    if (content.empty()) {
        userRom_.reset();
        romBytes_.reset();
        return;
    }
    const as85sim::ProgramImage rom = as85sim::romImage(content, name, 0, false);
    // Checked against the current board only; nothing is stored if romImage or the check throws.
    if (boardSpec_) as85sim::refuseOutsideRom(rom, name, *boardSpec_);
    userRom_ = rom.memory;
    romBytes_ = rom.loaded;
}

void Session::startAtReset() {
    loaded_ = false;
    lineOfAddress_.clear();
    addressOfLine_.clear();
    labels_.clear();
    simulator.breakpoints.clearAll();
    programBytes_.reset();
    place(0, simulator.machine.cpu.model);
    // A board counts as loaded on its own ROM; the bare processor with no program does not.
    loaded_ = boardSpec_.has_value();
}

void Session::place(std::uint16_t start, sim::Model model) {
    board_.reset();
    std::array<std::uint8_t, sim::MemorySize> memory{};
    if (boardSpec_) {
        memory = boards::Board::emptyMemory(*boardSpec_);
        if (userRom_) {
            for (std::size_t at = 0; at < memory.size(); ++at) {
                // The user's ROM replaces the built-in one entirely, but writes only where it has
                // bytes.
                if (romBytes_[at]) memory[at] = (*userRom_)[at];
            }
        } else {
            const std::span<const std::uint8_t> own = boards::builtinBoardRom(boardSpec_->name);
            std::copy(own.begin(), own.end(), memory.begin());
        }
    }
    // Program bytes go last, so they overlay the board's memory and ROM.
    for (std::size_t at = 0; at < memory.size(); ++at) {
        if (programBytes_[at]) memory[at] = program_[at];
    }
    simulator.load(memory, start);
    reset(model);
}

std::string Session::takeConsole() {
    std::string printed;
    printed.swap(console_.printed);
    return printed;
}

void Session::reset(sim::Model model) {
    board_.reset();
    // A board's own model overrides the one asked for.
    simulator.restart(boardSpec_ ? boardSpec_->model : model);
    inputs_.rewind();
    events_.clear();
    console_.printed.clear();
    if (!boardSpec_) return;
    board_ = std::make_unique<boards::Board>(*boardSpec_, simulator, terminal_);
    board_->setConsole(&console_);
    if (switches_) board_->setSwitches(*switches_);
}

void Session::setSwitches(std::uint8_t levels) {
    switches_ = levels;
    if (board_) board_->setSwitches(levels);
}

sim::Ending Session::run(std::uint64_t budget) {
    const std::uint64_t end = machine.tStates + budget;
    const sim::Ending ending = simulator.run(budget);
    // With a board, a halt still uses up the budget's time: e.g. starting at 1000 with 500 to
    // spend and halting at 1200 leaves tStates at 1500, so the board's time moves on as if the
    // processor waited in HLT.
    if (board_ && ending == sim::Ending::Halted && machine.tStates < end) machine.tStates = end;
    return ending;
}

bool Session::toggleBreakpoint(std::size_t fileLine) {
    auto found = addressOfLine_.find(fileLine);
    if (found == addressOfLine_.end()) return false;
    sim::Breakpoints& breakpoints = simulator.breakpoints;
    if (breakpoints.has(found->second)) {
        breakpoints.clear(found->second);
        return false;
    }
    breakpoints.set(found->second);
    return true;
}

std::size_t Session::lineAt(std::uint16_t address) const {
    auto found = lineOfAddress_.find(address);
    return found == lineOfAddress_.end() ? 0 : found->second;
}

std::vector<PortEvent> Session::takeEvents() {
    std::vector<PortEvent> taken;
    taken.swap(events_);
    return taken;
}

void Session::output(std::uint8_t port, std::uint8_t value) { events_.push_back({machine.tStates, port, value}); }

void Session::serialOutput(bool level) {
    events_.push_back({machine.tStates, -1, static_cast<std::uint8_t>(level ? 1 : 0)});
}

}  // namespace playground
