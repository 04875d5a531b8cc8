// libFuzzer entry for the simulator: an arbitrary memory image runs on either
// model for a bounded number of T-states, with input ports fed from the
// input, a read-only range, and interrupts raised along the way. It stops
// at the first run that breaks a rule below; the sanitizers watch that
// nothing reads or writes outside the machine.
//
// Input layout: byte 0 picks the model (bit 0), IE at the start (bit 1) and
// the masks (bits 4-2); bytes 1-2 the read-only range (first page, page
// count); byte 3 which interrupt to raise and byte 4 how often (in
// instructions); byte 5 the count n of port bytes that follow; the rest is
// the memory image from 0000H.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "sim/disassembler.h"
#include "sim/machine.h"
#include "sim/opcodes.h"

namespace {

constexpr std::uint64_t Budget = 20'000;
constexpr std::size_t HeaderSize = 6;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "simulator invariant broken: %s\n", what);
    std::abort();
}

struct PortFeed {
    std::span<const std::uint8_t> bytes;
    std::size_t next = 0;
};

std::uint8_t feed(void* context, std::uint8_t port) {
    auto* f = static_cast<PortFeed*>(context);
    if (f->bytes.empty()) return port;
    return f->bytes[f->next++ % f->bytes.size()];
}

void raise(sim::Machine& m, std::uint8_t which) {
    switch (which % 6) {
    case 0: m.trap(); break;
    case 1: m.rst75(); break;
    case 2: m.setRst65(!m.cpu.rst65); break;
    case 3: m.setRst55(!m.cpu.rst55); break;
    case 4: m.setIntr(!m.cpu.intr, static_cast<std::uint8_t>(0xC7 | (which & 0x38))); break;
    default: m.setSid(!m.cpu.sid); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < HeaderSize) return 0;
    const sim::Model model = (data[0] & 1) ? sim::Model::I8080 : sim::Model::I8085;
    sim::Machine m(model);
    m.cpu.ie = (data[0] & 2) != 0;
    m.cpu.masks = static_cast<std::uint8_t>((data[0] >> 2) & 7);

    const std::size_t portCount = std::min<std::size_t>(data[5], size - HeaderSize);
    PortFeed ports{std::span<const std::uint8_t>(data + HeaderSize, portCount)};
    m.setPorts(feed, nullptr, &ports);

    const std::span<const std::uint8_t> image(data + HeaderSize + portCount, size - HeaderSize - portCount);
    m.load(0, image.first(std::min<std::size_t>(image.size(), sim::MemorySize)));

    const unsigned firstPage = data[1];
    const unsigned lastPage = std::min(255u, firstPage + (data[2] & 0x0F));
    m.setReadOnly(static_cast<sim::Word>(firstPage << 8), static_cast<sim::Word>(lastPage << 8 | 0xFF));
    std::uint8_t rom[sim::MemorySize];
    for (std::size_t a = 0; a < sim::MemorySize; ++a) rom[a] = m.peek(static_cast<sim::Word>(a));

    const unsigned period = data[4] | 1u;
    std::uint64_t steps = 0;
    while (m.tStates < Budget) {
        const sim::Word pc = m.cpu.pc;
        const sim::Disassembly d = sim::disassembleAt(m, pc);
        if (d.text.empty() || d.length < 1 || d.length > 3) fail("a disassembly without text or with a bad length");
        const std::uint64_t before = m.tStates;
        const sim::Event event = m.step();
        const std::uint64_t spent = m.tStates - before;
        if (event == sim::Event::Halted) {
            if (spent != 0) fail("waiting in HLT took time");
            raise(m, data[3]);
            if (m.step() == sim::Event::Halted) break;
        } else if (spent < 4 || spent > 18) {
            fail("an instruction or interrupt outside 4 to 18 T-states");
        }
        if (model == sim::Model::I8080 && (m.cpu.f & 0x2A) != 0x02) fail("8080 flag bits 1, 3 or 5 changed");
        if (++steps % period == 0) raise(m, static_cast<std::uint8_t>(data[3] + steps));
    }
    for (unsigned a = firstPage << 8; a <= (lastPage << 8 | 0xFF); ++a) {
        if (m.peek(static_cast<sim::Word>(a)) != rom[a]) fail("the processor wrote to read-only memory");
    }
    return 0;
}
