// libFuzzer entry for the page's C functions, called in any order with any
// arguments, as a page (or a script in it) could: the input is a list of
// calls, a byte naming the function and the bytes of its arguments (the
// calls without arguments of the editor, the line maps, and its hover ride
// along with the calls they follow). Rules:
// every string returned stays unchanged until its own function is called
// again (the sanitizers see a read of freed memory), the state is one JSON
// object with no raw control character, and pg_peek gives a byte.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "invariants.h"
#include "playground/exports.h"

namespace {

constexpr const char* Target = "playground";

class Calls {
public:
    Calls(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    unsigned byte() { return at_ < size_ ? data_[at_++] : 0; }
    int number() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | byte();
        return static_cast<int>(value);
    }
    std::string text() {
        const std::size_t length = byte() * 4;
        std::string taken(reinterpret_cast<const char*>(data_ + at_), std::min(length, size_ - at_));
        at_ += taken.size();
        return taken;
    }
    // Budgets as a page might pass them, none large enough to spin long on
    // a program that loops (the clamping of huge ones has a test of its own).
    double budget() {
        const double Budgets[] = {std::nan(""), -std::numeric_limits<double>::infinity(), -1e300, -1.0, -0.5,
                                  0.0, 0.5, 1.0, 7.0, 100.0, 1000.5, 20000.0};
        return Budgets[byte() % (sizeof Budgets / sizeof Budgets[0])];
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

const char* const Sources[] = {
    "        MVI A,3\nLOOP:   OUT 1\n        DCR A\n        JNZ LOOP\n        HLT\n        .END\n",
    ("START:  LXI SP,0\n        CALL SUB\n        RIM\n        SIM\n        EI\n        JMP START\n"
     "SUB:    IN 2\n        RST 1\n        RET\n        .END START\n"),
    "        JMP NOWHERE\n        .END\n",
};
const char* const Names[] = {"PROG.ASM", "../../UP.ASM", "", "A B.ASM", "/tmp/X.ASM"};
const char* const Registers[] = {"A", "B", "C", "D", "E", "H", "L", "F", "SP", "PC", "X", ""};
const char* const Dialects[] = {"intel", "cpm", "m80", "as", "z80", ""};
const int Models[] = {8085, 8080, 0, -1};

// The strings handed out, by function, with what they held.
struct Handed {
    const char* pointer = nullptr;
    std::string held;
};
enum Returns { Part, Load, State, Stack, Events, Conversion, LineMap, ConversionLines, Hover, Input, Inputs, Count };
Handed handed[Count];

void hand(Returns which, const char* pointer) {
    handed[which] = {pointer, pointer};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Calls calls(data, size);
    for (Handed& h : handed) h = {};
    for (int n = 0; n < 64 && !calls.done(); ++n) {
        switch (calls.byte() % 21) {
            case 0: {
                const unsigned pick = calls.byte();
                const std::string source = pick % 4 == 3 ? calls.text() : Sources[pick % 4];
                pg_assemble(source.c_str(), Names[calls.byte() % 5]);
                break;
            }
            case 1:
                hand(Part, pg_assembly_part(static_cast<int>(calls.byte() % 9) - 2));
                hand(LineMap, pg_line_map());
                break;
            case 2: hand(Load, pg_load(Models[calls.byte() % 4])); break;
            case 3: pg_reset(Models[calls.byte() % 4]); break;
            case 4: pg_step(); break;
            case 5: pg_run(calls.budget()); break;
            case 6: pg_step_over(calls.budget()); break;
            case 7: {
                hand(State, pg_state());
                const std::string& json = handed[State].held;
                if (json.empty() || json.front() != '{' || json.back() != '}') as85fuzz::fail(Target, "state " + json);
                for (char c : json) {
                    if (static_cast<unsigned char>(c) < 0x20) as85fuzz::fail(Target, "a control character in " + json);
                }
                break;
            }
            case 8: {
                const char* name = Registers[calls.byte() % 12];
                pg_set_register(name, calls.number());
                break;
            }
            case 9: {
                const int value = pg_peek(calls.number());
                if (value < 0 || value > 0xFF) as85fuzz::fail(Target, "pg_peek gave " + std::to_string(value));
                break;
            }
            case 10: {
                const int address = calls.number();
                pg_poke(address, calls.number());
                break;
            }
            case 11: pg_toggle_breakpoint(calls.number()); break;
            case 12: pg_raise(calls.number()); break;
            case 13: {
                const int port = calls.number();
                const std::string bytes = calls.text();
                hand(Input, pg_set_input(port, bytes.c_str()));
                hand(Inputs, pg_inputs());
                break;
            }
            case 14: pg_set_sid(calls.number()); break;
            case 15: hand(Events, pg_events()); break;
            case 16: {
                const std::string source = calls.text();
                pg_convert(source.c_str(), Dialects[calls.byte() % 6]);
                break;
            }
            case 17:
                hand(Conversion, pg_conversion());
                hand(ConversionLines, pg_conversion_lines());
                break;
            case 18: pg_step_out(calls.budget()); break;
            case 19: hand(Stack, pg_stack(calls.number() % 64)); break;
            default: {
                const std::string text = calls.text();
                const int max = calls.number();
                const int value = pg_read_number(text.c_str(), max);
                hand(Hover, pg_hover(text.c_str()));
                if (value < -1 || (value >= 0 && value > max)) {
                    as85fuzz::fail(Target, "pg_read_number gave " + std::to_string(value) + " above " +
                                               std::to_string(max));
                }
            }
        }
        for (const Handed& h : handed) {
            if (h.pointer != nullptr && std::strcmp(h.pointer, h.held.c_str()) != 0) {
                as85fuzz::fail(Target, "a returned string changed before its function was called again");
            }
        }
    }
    return 0;
}
