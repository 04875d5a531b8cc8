// What a debugger shows of each chip (Device::view): the registers, ports
// and lines a student looks at, worked out from the data sheets' register
// layouts for a few writes each, and shown without changing the chip: a
// status seen there is still there for the program's next status read.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>

#include "devices/i8155.h"
#include "devices/i8251.h"
#include "devices/i8254.h"
#include "devices/i8259.h"
#include "devices/i8355.h"

namespace {

using devices::Device;

struct ViewCase {
    const char* what;
    std::function<std::unique_ptr<Device>()> made;  // the chip after its writes
    std::map<std::string, std::string> shown;       // rows of its view, by name
    std::optional<unsigned> statusRegister;         // a status the view must leave alone
    std::uint64_t now = 0;                          // the time of that status read
};

void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.what; }

const ViewCase Cases[] = {
    {"8155: ports A out and B in, the timer running past its terminal count",
     [] {
         auto riot = std::make_unique<devices::I8155>(devices::ClockInput{1, 1});
         riot->write(4, 0x04, 0);  // count length 4
         riot->write(5, 0x40, 0);  // M2-M1 = 01: continuous square wave
         riot->write(0, 0xC1, 0);  // TM = 11 START, PA output, PB input, ALT 1
         riot->write(1, 0x5A, 0);
         riot->setPins(devices::I8155::PortB, 0x3C);
         riot->advanceTo(100);
         return riot;
     },
     // Status bit 6 is TIMER: the terminal count was reached.
     {{"command", "01"}, {"status", "40"}, {"port A", "5A output"}, {"port B", "3C input"},
      {"port C", "FF ALT 1 (input)"}, {"timer count length", "0004"}, {"timer mode", "1 continuous square wave"},
      {"timer", "running"}},
     0, 100},
    {"8251: mode 4EH and command 37H, a character received",
     [] {
         auto usart = std::make_unique<devices::I8251>(devices::ClockInput{1, 1});
         usart->write(1, 0x4E, 0);  // 1 stop bit, no parity, 8 bits, x16
         usart->write(1, 0x37, 0);  // RTS, ER, RxE, DTR, TxEN
         usart->receive('A', 0);
         usart->advanceTo(1000);  // a 10-bit frame at x16: 160 clocks
         return usart;
     },
     // TxRDY (buffer empty), RxRDY and TxEMPTY: bits 0-2.
     {{"mode", "4E"}, {"status", "07"}, {"transmitter", "enabled"}, {"receiver", "enabled"}, {"received", "41"},
      {"RxRDY", "1"}, {"TxEMPTY", "1"}},
     1, 1000},
    {"8253: counter 0 in mode 3, counter 1 in BCD mode 0, counter 2 never written",
     [] {
         auto timer = std::make_unique<devices::I8254>(devices::I8254::Part::I8253);
         timer->setClock(0, {1, 1});
         timer->setClock(1, {1, 1});
         timer->write(3, 0x36, 0);  // counter 0, LSB then MSB, mode 3, binary
         timer->write(0, 0x00, 0);
         timer->write(0, 0x10, 0);
         timer->write(3, 0x51, 0);  // counter 1, LSB only, mode 0, BCD
         timer->write(1, 0x25, 0);
         timer->advanceTo(1);  // the first CLK after a write loads CR into CE
         return timer;
     },
     // Mode 0's OUT goes low at the control word and stays so until CE reaches 0.
     {{"counter 0", "mode 3, binary, count 1000, element 1000, OUT 1, GATE 1"},
      {"counter 1", "mode 0, BCD, count 0025, element 0025, OUT 0, GATE 1"},
      {"counter 2", "mode 0, binary, count 0000, element 0000, OUT 1, GATE 1"}},
     std::nullopt},
    {"8259: a request on a masked level waits in IRR with INT low",
     [] {
         auto pic = std::make_unique<devices::I8259>();
         pic->write(0, 0x16, 0);  // ICW1: interval 4, single, no ICW4
         pic->write(1, 0x20, 0);  // ICW2: the routines from 2000H
         pic->write(1, 0xFE, 0);  // OCW1: all but IR0 masked
         pic->setRequest(3, true);
         return pic;
     },
     {{"IRR", "08"}, {"ISR", "00"}, {"IMR", "FE"}, {"ICW1", "16"}, {"ICW2", "20"}, {"INT", "0"}},
     std::nullopt},
    {"8355: port A's low half an output, its high half the pins",
     [] {
         auto rom = std::make_unique<devices::I8355>();
         rom->write(2, 0x0F, 0);  // DDR A
         rom->write(0, 0x5A, 0);
         rom->setPins(devices::I8355::PortA, 0xC3);
         return rom;
     },
     {{"port A", "CA"}, {"port B", "FF"}, {"DDR A", "0F"}, {"DDR B", "00"}},
     std::nullopt},
};

class ChipView : public testing::TestWithParam<ViewCase> {};

TEST_P(ChipView, ShowsTheRegistersAndChangesNothing) {
    const ViewCase& c = GetParam();
    std::unique_ptr<Device> chip = c.made();
    std::map<std::string, std::string> shown;
    for (const devices::Shown& row : chip->view()) shown[row.name] = row.value;
    for (const auto& [name, value] : c.shown) EXPECT_EQ(shown[name], value) << name;
    // The status the program reads next is the one shown: the view cleared
    // nothing (the 8155's TIMER bit, the 8251's RxRDY).
    if (c.statusRegister) {
        EXPECT_EQ(devices::hexDigits(chip->read(*c.statusRegister, c.now)), shown["status"]);
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, ChipView, testing::ValuesIn(Cases));

}  // namespace
