/*
 * Serves IN from per-port byte lists: lists_ holds each port's bytes, read_ counts those taken,
 * and a missing or used-up list reads Floating.
 */
#include "sim/port_inputs.h"

#include <utility>

namespace sim {

void PortInputs::set(std::uint8_t port, std::vector<std::uint8_t> bytes) {
    read_.erase(port);
    if (bytes.empty()) lists_.erase(port);
    else lists_[port] = std::move(bytes);
}

std::uint8_t PortInputs::read(std::uint8_t port) {
    const auto list = lists_.find(port);
    if (list == lists_.end()) return Floating;
    std::size_t& count = read_[port];
    // With the list {5, 7}, IN reads 5, then 7, then FFH from then on.
    return count < list->second.size() ? list->second[count++] : Floating;
}

std::size_t PortInputs::readCount(std::uint8_t port) const {
    const auto count = read_.find(port);
    return count == read_.end() ? 0 : count->second;
}

}  // namespace sim
