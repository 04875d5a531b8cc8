// Board files: the built-in boards read as the wiring says, and a
// file with a fault is refused with its line and what is wrong.
#include <gtest/gtest.h>

#include "boards/board_file.h"
#include "program.h"

namespace {

using boards::readBoardFile;

// Reads the built-in sdk85 text, not a file on disk. The chip checks rely on the order of chips in
// the file: chips[1] must be the 8155 and chips[2] the 8279.
TEST(BoardFile, TheSdk85IsTheKitsMapAndWiring) {
    const boards::BoardSpec spec = readBoardFile(boards::builtinBoardText("sdk85"), "sdk85");
    EXPECT_EQ(spec.clockHz, 3'072'000u);
    ASSERT_EQ(spec.rom.size(), 2u);
    EXPECT_EQ(spec.rom[0].first, 0x0000);
    EXPECT_EQ(spec.rom[0].last, 0x07FF);
    EXPECT_EQ(spec.rom[1].first, 0x0800);
    EXPECT_EQ(spec.rom[1].last, 0x0FFF);
    ASSERT_EQ(spec.ram.size(), 1u);
    EXPECT_EQ(spec.ram[0].first, 0x2000);
    EXPECT_EQ(spec.ram[0].last, 0x20FF);
    ASSERT_EQ(spec.chips.size(), 3u);
    EXPECT_EQ(spec.chips[1].part, "8155");
    EXPECT_EQ(spec.chips[1].ports, (std::pair<sim::Byte, sim::Byte>{0x20, 0x27}));
    EXPECT_EQ(spec.chips[2].part, "8279");
    EXPECT_EQ(spec.chips[2].memory, (std::pair<sim::Word, sim::Word>{0x1800, 0x19FF}));
    // Address bit 8 splits the 8279's range into two registers: 1800H is data and 1900H is the
    // command register, as the board tests write it.
    EXPECT_EQ(spec.chips[2].registerBit, 8u);
    // The wires are compared by index, so they must appear in the spec in this order.
    const std::vector<std::pair<std::string, std::string>> wires = {{"8155.timer-out", "trap"}, {"8279.irq", "rst5.5"}};
    ASSERT_EQ(spec.wires.size(), wires.size());
    for (std::size_t i = 0; i < wires.size(); ++i) {
        EXPECT_EQ(spec.wires[i].from, wires[i].first);
        EXPECT_EQ(spec.wires[i].to, wires[i].second);
    }
    // Each character names a display RAM position, and the space sits between the address and data
    // fields.
    EXPECT_EQ(spec.panel.digits, "0123 45");
    // Keys 0-F are codes 00H-0FH, then EXEC 10H ... STEP 15H; VECT and RESET are lines.
    const std::vector<std::pair<std::string, unsigned>> codes = {
        {"0", 0x00}, {"9", 0x09}, {"A", 0x0A}, {"F", 0x0F},    {"EXEC", 0x10},
        {"NEXT", 0x11}, {"GO", 0x12}, {"SUBST", 0x13}, {"EXAM", 0x14}, {"STEP", 0x15},
    };
    // Keys are looked up by name, so their order in panel.keys is not checked; only these ten
    // codes are.
    for (const auto& [name, code] : codes) {
        const auto key = std::find_if(spec.panel.keys.begin(), spec.panel.keys.end(),
                                      [&wanted = name](const boards::KeySpec& k) { return k.name == wanted; });
        ASSERT_NE(key, spec.panel.keys.end()) << name;
        EXPECT_EQ(key->code, code) << name;
    }
    // The total count also covers keys not listed above, such as VECT and RESET, which the comment
    // above calls lines.
    EXPECT_EQ(spec.panel.keys.size(), 24u);
    EXPECT_EQ(spec.console.kind, boards::ConsoleSpec::Kind::SidSod);
    EXPECT_EQ(spec.console.baud, 110u);
    EXPECT_TRUE(spec.console.onlyWithTty);
}

// Every name in the built-in list must read back as a board carrying that same name. An unknown
// name gives empty text rather than an error.
TEST(BoardFile, EveryBuiltInBoardReads) {
    for (const std::string& name : boards::builtinBoardNames()) {
        EXPECT_EQ(readBoardFile(boards::builtinBoardText(name), name).name, name);
    }
    EXPECT_TRUE(boards::builtinBoardText("sdk86").empty());
}

// Every case must throw BoardFileError; ADD_FAILURE marks a text that was read without one.
TEST(BoardFile, AFaultIsRefusedWithItsLine) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string Riot = "[[chip]]\npart = \"8155\"\nports = [0x20, 0x27]\nclock = [1, 1]\n\n";
    const std::string Rom = "[[chip]]\npart = \"8355\"\nports = [0x00, 0x03]\nname = \"8355\"\n\n";
    // Some messages are cut short, and "my.toml:1: " checks only the file and the line.
    const Case cases[] = {
        {"name = \"x\"\nspeed = 3\n", "my.toml:2: unknown key 'speed' in the board"},
        {"[[chip]]\npart = \"8156\"\nports = [0x20]\n", "my.toml:3: ports takes [first, last]"},
        {"[[chip]]\npart = \"8085\"\nports = [0, 1]\n", "my.toml:2: part '8085' is none of"},
        {"[[chip]]\npart = \"8255\"\n", "my.toml:1: chip 8255 needs ports"},
        {"[[chip]]\npart = \"8255\"\nports = [0, 3]\n[[chip]]\npart = \"8255\"\nports = [4, 7]\n",
         "my.toml:4: two chips are named 8255"},
        {"[[ram]]\nrange = [0x2000, 0x1000]\n", "my.toml:2: range ends below its start"},
        {"[[rom]]\nrange = [0, 0x10000]\n", "my.toml:2: range takes a whole number from 0 to 65535"},
        {"[[ram]]\nrange = [0, 1]\nimage = \"RAM.BIN\"\n", "my.toml:3: unknown key 'image' in [[ram]]"},
        {"clock = \n", "my.toml:1: "},
        {"[console]\nserial = \"sid-sod\"\n", "my.toml:1: a serial console on SID and SOD needs baud"},
        // What a name refers to: refused at the line that names it, before any board is built.
        {Riot + "[lines]\n\"8155.port-a\" = \"trap\"\n", "my.toml:7: no line 8155.port-a"},
        {Riot + "[lines]\n\"8155.timer-out\" = \"nmi\"\n", "my.toml:7: line 8155.timer-out drives 'nmi'"},
        {Riot + "[lines]\n\"8155.timer-out\" = \"8155.ir0\"\n", "my.toml:7: line 8155.timer-out drives '8155.ir0'"},
        {Riot + "[panel]\nkeypad = \"8279\"\n", "my.toml:7: the keypad is no 8279: 8279"},
        {Riot + "[panel]\n\ndisplay = \"8155\"\n", "my.toml:8: the display is no 8279: 8155"},
        {Riot + "[panel]\ndigits = \"0123 4G\"\n", "my.toml:7: digits are display RAM positions 0-F"},
        {Riot + "[panel.keys]\nGO = 0x12\n", "my.toml:7: key GO has a code and the board no keypad"},
        {Riot + "[panel.keys]\nVECT = \"rst7.5\"\nNMI = \"nmi\"\n", "my.toml:8: key NMI pulses 'nmi'"},
        {Riot + "[panel.keys]\nLOAD = \"sid\"\n", "my.toml:7: key LOAD pulses 'sid'"},
        {Rom + "[panel]\nleds = { chip = \"8355\", port = \"C\" }\n", "my.toml:7: leds go on port A, B or C"},
        {Rom + "[panel]\nswitches = { chip = \"8255\", port = \"A\" }\n", "my.toml:7: switches go on port A, B or C"},
        {Riot + "[console]\nchip = \"8155\"\n", "my.toml:7: the console is no 8251: 8155"},
    };
    for (const Case& c : cases) {
        try {
            readBoardFile(c.text, "my.toml");
            ADD_FAILURE() << "read: " << c.text;
        } catch (const boards::BoardFileError& error) {
            // rfind with position 0 returns 0 only when the expected message is a prefix of
            // what(), so any text after it may vary.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
}

}  // namespace

namespace {

// Assembles sdk85mon.asm and compares it byte for byte with the built-in ROM over the 8355's 2
// KiB. The image may be shorter than 2 KiB, but only by dropping trailing bytes the monitor never
// loads.
TEST(BuiltinRom, TheSdk85sIsOurMonitorAsTheAssemblerMakesIt) {
    const as85sim::ProgramImage monitor = boardtest::assembled(as85test::readFile(EXAMPLES_DIR "/sdk85mon.asm"));
    const std::span<const sim::Byte> rom = boards::builtinBoardRom("sdk85");
    ASSERT_FALSE(rom.empty());
    ASSERT_LE(rom.size(), 0x800u) << "the 8355 holds 2 KiB";
    for (std::size_t at = 0; at < 0x800; ++at) {
        // Within the image, an address the assembly left unloaded must hold FFH.
        const sim::Byte expected = monitor.loaded[at] ? monitor.memory[at] : 0xFF;  // gaps filled with FFH
        if (at < rom.size()) ASSERT_EQ(rom[at], expected) << at;
        else ASSERT_FALSE(monitor.loaded[at]) << "a byte of the monitor left out at " << at;
    }
    // The minimax85 has no built-in ROM, so its span is empty.
    EXPECT_TRUE(boards::builtinBoardRom("minimax85").empty());
}

}  // namespace
