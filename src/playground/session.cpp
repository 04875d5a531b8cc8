#include "playground/session.h"

#include <utility>

#include "as85lst/listing_reader.h"
#include "as85lst/memory_image.h"

namespace playground {

Session::Session() {
    inputs_.fill(0xFF);
    simulator.setListener(this);
}

std::vector<std::string> Session::load(const std::string& listing, std::optional<std::uint16_t> start,
                                       sim::Model model) {
    loaded_ = false;
    lineOfAddress_.clear();
    addressOfLine_.clear();
    labels_.clear();
    simulator.breakpoints.clearAll();
    as85lst::MemoryImage image;
    sim::Labels readLabels;
    try {
        const as85lst::Listing read = as85lst::readListing(listing, "listing");
        readLabels = as85lst::addressLabels(read);
        image = as85lst::placeBytes(read, as85lst::CountedErrors::Refuse);
    } catch (const as85lst::NotAListing& notListing) {
        return {notListing.what()};
    }
    if (!image.refusals.empty()) return image.refusals;
    std::array<std::uint8_t, sim::MemorySize> memory{};
    for (const as85lst::PlacedByte& placed : image.bytes) {
        memory[placed.address] = placed.value;
        if (!addressOfLine_.contains(placed.fileLine)) {
            addressOfLine_[placed.fileLine] = placed.address;
            lineOfAddress_[placed.address] = placed.fileLine;
        }
    }
    labels_ = std::move(readLabels);
    simulator.load(memory, start.value_or(image.bytes.empty() ? 0 : image.bytes.front().address));
    loaded_ = true;
    reset(model);
    return {};
}

void Session::reset(sim::Model model) {
    simulator.restart(model);
    events_.clear();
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
