// What IN reads from ports that are given lists of bytes, as as85sim's --in
// and the page's input ports give them: each port's bytes in order, then
// FFH, as from a port nothing drives (the data bus floats high); a port
// without a list reads FFH from the start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace sim {

class PortInputs {
public:
    static constexpr std::uint8_t Floating = 0xFF;
    using Lists = std::map<std::uint8_t, std::vector<std::uint8_t>>;

    PortInputs() = default;
    explicit PortInputs(Lists lists) : lists_(std::move(lists)) {}

    // Replaces the port's list, read from its first byte; an empty one
    // leaves the port reading FFH.
    void set(std::uint8_t port, std::vector<std::uint8_t> bytes);
    std::uint8_t read(std::uint8_t port);
    // Each list is read from its first byte again, as after a reset.
    void rewind() { read_.clear(); }

    const Lists& lists() const { return lists_; }
    // How many bytes of the port's list IN has read.
    std::size_t readCount(std::uint8_t port) const;

private:
    Lists lists_;
    std::map<std::uint8_t, std::size_t> read_;
};

}  // namespace sim
