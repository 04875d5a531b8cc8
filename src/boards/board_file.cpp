// Board files through toml++: the reader checks every key it knows and
// refuses the others, so that a misspelt key is no silent default.
#include "boards/board_file.h"

#include <algorithm>
#include <set>

#include <toml++/toml.h>

namespace boards {

namespace {

// The only part names a [[chip]] may give; chip() fails at the part key's own line for any other,
// and lists them in the message.
const std::set<std::string, std::less<>> Parts = {"8155", "8156", "8355", "8755", "8279", "8255",
                                                  "8253", "8254", "8251", "8259"};

// Reader keeps just the file's name for its messages. board() is where reading starts: it reads
// the top-level keys and hands the ROM and RAM lists, each chip, the panel and the console to the
// methods below. Every check throws BoardFileError at the first fault, so a file yields either a
// whole BoardSpec or one message.
class Reader {
public:
    explicit Reader(std::string name) : name_(std::move(name)) {}

    // Messages read "name:line: message". A null node, or a node whose source line is 0 (toml++
    // has no position for it), gives just the name, as in "name: message".
    [[noreturn]] void fail(const toml::node* node, const std::string& message) const {
        std::string where = name_;
        if (node != nullptr && node->source().begin.line != 0) where += ":" + std::to_string(node->source().begin.line);
        throw BoardFileError(where + ": " + message);
    }

    // Every key of a table must be one of these.
    void onlyKeys(const toml::table& table, std::initializer_list<std::string_view> keys, const std::string& what) const {
        // Keys are tested one at a time, and the first unknown one fails at its own line, so the
        // message points at the misspelt key rather than at its table.
        for (const auto& [key, node] : table) {
            if (std::find(keys.begin(), keys.end(), key.str()) == keys.end()) {
                fail(&node, "unknown key '" + std::string(key.str()) + "' in " + what);
            }
        }
    }

    // Both conditions must hold: the node is a TOML integer, and its value lies in [min, max] with
    // both ends included. For example, integer(n, 5, 8, "data-bits") takes 5 through 8 and refuses
    // 9 or 4.
    std::int64_t integer(const toml::node& node, std::int64_t min, std::int64_t max, const std::string& what) const {
        const std::optional<std::int64_t> value = node.value<std::int64_t>();
        if (!node.is_integer() || !value || *value < min || *value > max) {
            fail(&node, what + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max));
        }
        return *value;
    }

    // The dereference below is sound only because is_string() was checked first; fail() never
    // returns.
    std::string text(const toml::node& node, const std::string& what) const {
        if (!node.is_string()) fail(&node, what + " takes a string in quotes");
        return *node.value<std::string>();
    }

    // [first, last]
    std::pair<std::int64_t, std::int64_t> range(const toml::node& node, std::int64_t max, const std::string& what) const {
        const toml::array* pair = node.as_array();
        if (pair == nullptr || pair->size() != 2) fail(&node, what + " takes [first, last]");
        const std::int64_t first = integer(*pair->get(0), 0, max, what);
        const std::int64_t last = integer(*pair->get(1), 0, max, what);
        if (last < first) fail(&node, what + " ends below its start");
        return {first, last};
    }

    // Both numbers run from 1 to 1,000,000, so neither half of the ratio is ever zero. For
    // example, [2, 1] makes one period every two T-states, which is half the processor's clock.
    ClockRatio ratio(const toml::node& node, const std::string& what) const {
        const toml::array* pair = node.as_array();
        if (pair == nullptr || pair->size() != 2) fail(&node, what + " takes [T-states, periods]");
        return {static_cast<std::uint64_t>(integer(*pair->get(0), 1, 1'000'000, what)),
                static_cast<std::uint64_t>(integer(*pair->get(1), 1, 1'000'000, what))};
    }

    // The reference points into the parsed tree, so it is valid only while the root table that
    // readBoardFile holds lives.
    const toml::table& table(const toml::node& node, const std::string& what) const {
        const toml::table* t = node.as_table();
        if (t == nullptr) fail(&node, what + " is a table");
        return *t;
    }

    // An absent key gives an empty list, meaning no ROM or no RAM. Each entry needs a range and
    // may name an image; the image path is kept as written.
    std::vector<MemoryRange> memory(const toml::table& root, std::string_view key) const {
        std::vector<MemoryRange> ranges;
        const toml::node* node = root.get(key);
        if (node == nullptr) return ranges;
        const toml::array* list = node->as_array();
        if (list == nullptr) fail(node, std::string(key) + " is a list of tables: [[" + std::string(key) + "]]");
        for (const toml::node& entry : *list) {
            const toml::table& t = table(entry, "[[" + std::string(key) + "]]");
            onlyKeys(t, {"range", "image", "image-at"}, "[[" + std::string(key) + "]]");
            if (!t.contains("range")) fail(&entry, "[[" + std::string(key) + "]] needs range = [first, last]");
            const auto [first, last] = range(*t.get("range"), 0xFFFF, "range");
            // The image loads at the range's first address unless image-at says otherwise. For
            // example, range [0x0800, 0x0FFF] with an image and no image-at puts it at 0800H.
            MemoryRange r{static_cast<Word>(first), static_cast<Word>(last), "", static_cast<Word>(first)};
            if (const toml::node* image = t.get("image")) r.image = text(*image, "image");
            if (const toml::node* at = t.get("image-at")) r.imageAt = static_cast<Word>(integer(*at, 0, 0xFFFF, "image-at"));
            ranges.push_back(r);
        }
        return ranges;
    }

    // A chip needs a known part and at least one of ports or memory; it may have both. Its name
    // falls back to the part, so a second chip of the same part must be named, or board() rejects
    // it.
    ChipSpec chip(const toml::node& entry) const {
        const toml::table& t = table(entry, "[[chip]]");
        onlyKeys(t, {"name", "part", "ports", "memory", "register-bit", "clock", "clock1", "clock2"}, "[[chip]]");
        ChipSpec chip;
        if (!t.contains("part")) fail(&entry, "[[chip]] needs part = \"8155\" (or another part)");
        chip.part = text(*t.get("part"), "part");
        if (Parts.count(chip.part) == 0) {
            fail(t.get("part"), "part '" + chip.part + "' is none of 8155 8156 8355 8755 8279 8255 8253 8254 8251 8259");
        }
        chip.name = t.contains("name") ? text(*t.get("name"), "name") : chip.part;
        if (const toml::node* ports = t.get("ports")) {
            const auto [first, last] = range(*ports, 0xFF, "ports");
            chip.ports = std::pair{static_cast<Byte>(first), static_cast<Byte>(last)};
        }
        if (const toml::node* addresses = t.get("memory")) {
            const auto [first, last] = range(*addresses, 0xFFFF, "memory");
            chip.memory = std::pair{static_cast<Word>(first), static_cast<Word>(last)};
        }
        if (const toml::node* bit = t.get("register-bit")) chip.registerBit = static_cast<unsigned>(integer(*bit, 0, 15, "register-bit"));
        // This check comes after both keys are read, so a chip missing both fails at the [[chip]]
        // entry itself.
        if (!chip.ports && !chip.memory) fail(&entry, "chip " + chip.name + " needs ports = [first, last] or memory = [first, last]");
        if (const toml::node* clock = t.get("clock")) chip.clock = ratio(*clock, "clock");
        for (const char* key : {"clock1", "clock2"}) {
            if (const toml::node* clock = t.get(key)) chip.counterClocks.push_back(ratio(*clock, key));
        }
        return chip;
    }

    PanelSpec panel(const toml::node& node) const {
        const toml::table& t = table(node, "[panel]");
        onlyKeys(t, {"display", "digits", "keypad", "keys", "leds", "switches"}, "[panel]");
        PanelSpec panel;
        if (const toml::node* n = t.get("display")) panel.displayChip = text(*n, "display");
        if (const toml::node* n = t.get("digits")) panel.digits = text(*n, "digits");
        if (const toml::node* n = t.get("keypad")) panel.keypadChip = text(*n, "keypad");
        if (const toml::node* n = t.get("keys")) {
            for (const auto& [key, value] : table(*n, "[panel.keys]")) {
                KeySpec spec{std::string(key.str()), std::nullopt, ""};
                if (value.is_integer()) spec.code = static_cast<unsigned>(integer(value, 0, 63, "a key's code"));
                else spec.line = text(value, "a key (a code, or the line it pulses)");
                panel.keys.push_back(spec);
            }
        }
        // LEDs and switches take the same {chip, port} table. The letter maps to 0, 1 or 2 by its
        // distance from 'A', and the ternary picks which optional receives the result.
        for (const char* key : {"leds", "switches"}) {
            const toml::node* n = t.get(key);
            if (n == nullptr) continue;
            const toml::table& port = table(*n, key);
            onlyKeys(port, {"chip", "port"}, key);
            if (!port.contains("chip") || !port.contains("port")) fail(n, std::string(key) + " needs chip and port");
            const std::string letter = text(*port.get("port"), "port");
            if (letter != "A" && letter != "B" && letter != "C") fail(port.get("port"), "port is \"A\", \"B\" or \"C\"");
            PortRef ref{text(*port.get("chip"), "chip"), static_cast<unsigned>(letter[0] - 'A')};
            (std::string_view(key) == "leds" ? panel.leds : panel.switches) = ref;
        }
        return panel;
    }

    // A chip key makes this a USART console and returns at once, so SID/SOD keys beside it are
    // accepted by onlyKeys but never read. Without chip, serial must be "sid-sod" and baud is
    // required; data and stop bits keep 8 and 2 unless given.
    ConsoleSpec console(const toml::node& node) const {
        const toml::table& t = table(node, "[console]");
        onlyKeys(t, {"chip", "cts", "serial", "baud", "data-bits", "stop-bits", "only-with-tty"}, "[console]");
        ConsoleSpec console;
        if (const toml::node* n = t.get("chip")) {
            console.kind = ConsoleSpec::Kind::Usart;
            console.chip = text(*n, "chip");
            if (const toml::node* cts = t.get("cts")) {
                if (!cts->is_boolean()) fail(cts, "cts takes true or false");
                console.ctsActive = *cts->value<bool>();
            }
            return console;
        }
        // contains() is tested first, so text() is asked only for a present node, and it still
        // fails if serial is not a string.
        if (!t.contains("serial") || text(*t.get("serial"), "serial") != "sid-sod") {
            fail(&node, "[console] needs chip = \"NAME\" (an 8251) or serial = \"sid-sod\"");
        }
        console.kind = ConsoleSpec::Kind::SidSod;
        if (!t.contains("baud")) fail(&node, "a serial console on SID and SOD needs baud");
        console.baud = static_cast<std::uint64_t>(integer(*t.get("baud"), 50, 1'000'000, "baud"));
        if (const toml::node* n = t.get("data-bits")) console.dataBits = static_cast<unsigned>(integer(*n, 5, 8, "data-bits"));
        if (const toml::node* n = t.get("stop-bits")) console.stopBits = static_cast<unsigned>(integer(*n, 1, 2, "stop-bits"));
        if (const toml::node* n = t.get("only-with-tty")) {
            if (!n->is_boolean()) fail(n, "only-with-tty takes true or false");
            console.onlyWithTty = *n->value<bool>();
        }
        return console;
    }

    // Every top-level key is optional, and an absent one keeps BoardSpec's default (3,072,000 Hz,
    // 8085). Chips keep file order. Each chip is compared only with those read before it, so a
    // duplicate fails at its second entry.
    BoardSpec board(const toml::table& root) const {
        onlyKeys(root, {"name", "description", "clock", "cpu", "rom", "ram", "chip", "lines", "panel", "console"}, "the board");
        BoardSpec spec;
        if (const toml::node* n = root.get("name")) spec.name = text(*n, "name");
        if (const toml::node* n = root.get("description")) spec.description = text(*n, "description");
        if (const toml::node* n = root.get("clock")) spec.clockHz = static_cast<std::uint64_t>(integer(*n, 1, 100'000'000, "clock"));
        if (const toml::node* n = root.get("cpu")) {
            const std::string cpu = text(*n, "cpu");
            if (cpu != "8085" && cpu != "8080") fail(n, "cpu is \"8085\" or \"8080\"");
            spec.model = cpu == "8080" ? sim::Model::I8080 : sim::Model::I8085;
        }
        spec.rom = memory(root, "rom");
        spec.ram = memory(root, "ram");
        if (const toml::node* n = root.get("chip")) {
            const toml::array* list = n->as_array();
            if (list == nullptr) fail(n, "chip is a list of tables: [[chip]]");
            for (const toml::node& entry : *list) {
                ChipSpec c = chip(entry);
                const bool twice = std::any_of(spec.chips.begin(), spec.chips.end(),
                                               [&c](const ChipSpec& other) { return other.name == c.name; });
                if (twice) fail(&entry, "two chips are named " + c.name + " (give each a name)");
                spec.chips.push_back(c);
            }
        }
        if (const toml::node* n = root.get("lines")) {
            // Each line's key is the driving output and its value the input it drives, e.g.
            // "8155.timer-out" = "trap" gives Wire{"8155.timer-out", "trap"}. The key must be
            // quoted in the file, since an unquoted dotted key makes a nested table that text()
            // refuses.
            for (const auto& [key, value] : table(*n, "[lines]")) spec.wires.push_back({std::string(key.str()), text(value, "a line")});
        }
        if (const toml::node* n = root.get("panel")) spec.panel = panel(*n);
        if (const toml::node* n = root.get("console")) spec.console = console(*n);
        return spec;
    }

private:
    std::string name_;
};

}  // namespace

// The name serves both as toml++'s source path and as the prefix of every message. A syntax error
// from toml++ comes out as a BoardFileError in the same "name:line: message" form as the Reader's
// own.
BoardSpec readBoardFile(std::string_view text, const std::string& name) {
    const Reader reader(name);
    toml::table root;
    try {
        root = toml::parse(text, name);
    } catch (const toml::parse_error& error) {
        throw BoardFileError(name + ":" + std::to_string(error.source().begin.line) + ": " +
                             std::string(error.description()));
    }
    return reader.board(root);
}

}  // namespace boards
