#include "playground/session.h"

#include "as85lst/listing_reader.h"
#include "as85lst/memory_image.h"
#include "sim/disassembler.h"

namespace playground {

namespace {

// Where the 8085 takes the level-triggered interrupts; reaching one lowers
// the line its button raised, as a device does once it is served.
constexpr std::uint16_t Rst65Vector = 0x34;
constexpr std::uint16_t Rst55Vector = 0x2C;

// CALL, the conditional calls and RST push a return address: step over runs
// until it comes back.
bool isCall(std::uint8_t opcode) {
    return opcode == 0xCD || (opcode & 0xC7) == 0xC4 || (opcode & 0xC7) == 0xC7;
}

}  // namespace

Session::Session() {
    inputs_.fill(0xFF);
    machine.setPorts(&Session::readPort, &Session::writePort, this);
    machine.setSerialOutput(&Session::serialOut, this);
}

std::vector<std::string> Session::load(const std::string& listing, std::optional<std::uint16_t> start,
                                       sim::Model model) {
    loaded_ = false;
    program_.clear();
    lineOfAddress_.clear();
    addressOfLine_.clear();
    breakpoints_.clearAll();
    as85lst::MemoryImage image;
    try {
        image = as85lst::placeBytes(as85lst::readListing(listing, "listing"), false);
    } catch (const as85lst::NotAListing& notListing) {
        return {notListing.what()};
    }
    if (!image.refusals.empty()) return image.refusals;
    for (const as85lst::PlacedByte& placed : image.bytes) {
        program_.emplace_back(placed.address, placed.value);
        if (!addressOfLine_.contains(placed.fileLine)) {
            addressOfLine_[placed.fileLine] = placed.address;
            lineOfAddress_[placed.address] = placed.fileLine;
        }
    }
    start_ = start.value_or(program_.empty() ? 0 : program_.front().first);
    loaded_ = true;
    reset(model);
    return {};
}

void Session::reset(sim::Model model) {
    machine.reset(model);
    for (std::size_t a = 0; a < sim::MemorySize; ++a) machine.poke(static_cast<sim::Word>(a), 0);
    for (auto [address, value] : program_) machine.poke(address, value);
    machine.cpu.pc = start_;
    events_.clear();
}

sim::Event Session::stepOne() {
    sim::Event event = machine.step();
    if (event == sim::Event::Interrupted) {
        if (machine.cpu.pc == Rst65Vector) machine.setRst65(false);
        if (machine.cpu.pc == Rst55Vector) machine.setRst55(false);
    }
    return event;
}

Ending Session::step() {
    return stepOne() == sim::Event::Halted ? Ending::Halted : Ending::Stepped;
}

Ending Session::runUntil(std::uint64_t budget, std::optional<std::uint16_t> returnTo, std::uint16_t returnSp) {
    const std::uint64_t end = machine.tStates + budget;
    // A breakpoint where the run starts does not stop it, so that Continue
    // goes on from one.
    while (machine.tStates < end) {
        if (stepOne() == sim::Event::Halted) return Ending::Halted;
        const sim::Word pc = machine.cpu.pc;
        if (returnTo && pc == *returnTo && machine.cpu.sp >= returnSp) return Ending::Returned;
        if (breakpoints_.has(pc)) return Ending::Breakpoint;
    }
    return Ending::Budget;
}

Ending Session::run(std::uint64_t budget) {
    return runUntil(budget, std::nullopt, 0);
}

Ending Session::stepOver(std::uint64_t budget) {
    const sim::Word pc = machine.cpu.pc;
    if (machine.cpu.halted || !isCall(machine.peek(pc))) return step();
    // Back at the next instruction with the return address popped: a
    // recursive call that passes the same address deeper does not count.
    const auto next = static_cast<std::uint16_t>(pc + sim::disassembleAt(machine, pc).length);
    return runUntil(budget, next, machine.cpu.sp);
}

bool Session::toggleBreakpoint(std::size_t fileLine) {
    auto found = addressOfLine_.find(fileLine);
    if (found == addressOfLine_.end()) return false;
    if (breakpoints_.has(found->second)) {
        breakpoints_.clear(found->second);
        return false;
    }
    breakpoints_.set(found->second);
    return true;
}

std::size_t Session::lineAt(std::uint16_t address) const {
    auto found = lineOfAddress_.find(address);
    return found == lineOfAddress_.end() ? 0 : found->second;
}

void Session::raise(Line line) {
    switch (line) {
        case Line::Trap: machine.trap(); break;
        case Line::Rst75: machine.rst75(); break;
        case Line::Rst65: machine.setRst65(true); break;
        case Line::Rst55: machine.setRst55(true); break;
    }
}

std::vector<PortEvent> Session::takeEvents() {
    std::vector<PortEvent> taken;
    taken.swap(events_);
    return taken;
}

std::uint8_t Session::readPort(void* self, std::uint8_t port) {
    return static_cast<Session*>(self)->inputs_[port];
}

void Session::writePort(void* self, std::uint8_t port, std::uint8_t value) {
    auto* session = static_cast<Session*>(self);
    session->events_.push_back({session->machine.tStates, port, value});
}

void Session::serialOut(void* self, bool level) {
    auto* session = static_cast<Session*>(self);
    session->events_.push_back({session->machine.tStates, -1, static_cast<std::uint8_t>(level ? 1 : 0)});
}

}  // namespace playground
