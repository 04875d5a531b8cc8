// A number given on a command line is read as a source reads it: a digit
// first, hexadecimal unless the upper-case suffix . Q or # says decimal,
// octal or binary, every digit counting with its hexadecimal value. The
// values below are worked out by hand from that rule.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "as85lst/command_line.h"
#include "as85sim/command_line.h"
#include "platform/numbers.h"
#include "support/assemble.h"

namespace {

struct Case {
    const char* text;
    std::optional<std::uint32_t> value;  // nullopt: not a number by the rule
};

const Case Cases[] = {
    {"0", 0},
    {"7", 7},
    {"10", 0x10},
    {"1000", 0x1000},
    {"1000H", 0x1000},
    {"0FFH", 0xFF},
    {"0ff", 0xFF},
    {"0FFFFH", 0xFFFF},
    {"10.", 10},
    {"4096.", 0x1000},
    {"65535.", 0xFFFF},
    {"17Q", 15},
    {"19Q", 17},  // 1*8 + 9: the digit keeps its value, as in a source
    {"101#", 5},
    {"1B", 0x1B},  // B is a digit, not a radix
    {"1D", 0x1D},
    {"FF", std::nullopt},  // a name
    {"FFH", std::nullopt},
    {"0x10", std::nullopt},
    {"10h", std::nullopt},  // the suffixes are upper case
    {"10q", std::nullopt},
    {"12.5", std::nullopt},
    {"", std::nullopt},
    {"-1", std::nullopt},
    {"10000H", 0x10000},  // a number, too large for every option here
    {"65536.", 0x10000},
};

TEST(NumberRule, ValuesWorkedOutByHand) {
    for (const Case& c : Cases) {
        EXPECT_EQ(platform::readNumber(c.text, 0xFFFFFF), c.value) << c.text;
        if (c.value && *c.value > 0xFF) {
            EXPECT_EQ(platform::readNumber(c.text, 0xFF), std::nullopt) << c.text << " above 0FFH";
        }
    }
}

// A list of bytes (as85sim's --in, the page's input ports): each item by
// the rule, blanks around it ignored; the first item that is no number is
// named, an empty one included.
TEST(NumberRule, ListsReadEachItemByTheRule) {
    const struct {
        const char* text;
        std::vector<std::uint32_t> values;  // empty: refused
        const char* refused;
    } cases[] = {
        {"12H,34", {0x12, 0x34}, ""},  {" 1 ,\t10. ", {1, 10}, ""}, {"0FFH", {0xFF}, ""},
        {"1,FF", {}, "FF"},            {"1,100", {}, "100"},      {"1,,2", {}, ""},
        {"1,", {}, ""},                {"", {}, ""},              {"1 2", {}, "1 2"},
    };
    for (const auto& c : cases) {
        std::string refused = "unset";
        const auto values = platform::readNumberList(c.text, 0xFF, &refused);
        if (c.values.empty()) {
            EXPECT_EQ(values, std::nullopt) << c.text;
            EXPECT_EQ(refused, c.refused) << c.text;
        } else {
            EXPECT_EQ(values, c.values) << c.text;
        }
    }
}

// The assembler gives each number of the table the same value.
TEST(NumberRule, IsTheAssemblersRule) {
    for (const Case& c : Cases) {
        if (!c.value || *c.value > 0xFFFF) continue;
        as85test::Assembly run = as85test::assemble(std::string("        .WORD ") + c.text + "\n");
        const char* digits = "0123456789ABCDEF";
        std::string hex = {digits[(*c.value >> 4) & 0xF], digits[*c.value & 0xF], digits[(*c.value >> 12) & 0xF],
                           digits[(*c.value >> 8) & 0xF]};
        EXPECT_EQ(run.hex, hex + "\r\n") << c.text;
        EXPECT_TRUE(run.console.ends_with(" No errors.\r\n")) << c.text;
    }
}

// Each option that takes a number, with the largest it takes, run with the
// number in its place: it must be refused, with the rule, exactly when the
// table says the text is no number or too large for the option.
struct Probe {
    const char* option;
    std::uint32_t max;
    std::function<std::string(const std::string& number)> run;  // standard error
};

std::string runLst(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    as85lst::run(args, out, err);
    return err.str();
}

// A start away from the program runs through memory of NOPs: a short limit.
std::string runSim(std::vector<std::string> args) {
    args.insert(args.begin(), {"--max-cycles", "1000"});
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    as85sim::run(args, in, out, err);
    return err.str();
}

TEST(NumberRule, EveryProgramsOptionsFollowIt) {
    std::string folder = as85test::scratchFolder();
    as85test::writeFile(folder + "/P.ASM", "        HLT\n        .END\n");
    ASSERT_EQ(as85test::runProgram({"as85", (folder + "/P.ASM").c_str()}).status, 0);
    const std::string listing = folder + "/P.LST";
    const std::string out = folder + "/P.BIN";
    const Probe probes[] = {
        {"as85lst bin --fill", 0xFF, [&](const std::string& n) { return runLst({"bin", listing, "-o", out, "--fill", n}); }},
        {"as85lst bin --from", 0xFFFF, [&](const std::string& n) { return runLst({"bin", listing, "-o", out, "--from=" + n}); }},
        {"as85sim --load", 0xFFFF, [&](const std::string& n) { return runSim({"-q", "--load", n, listing}); }},
        {"as85sim --in PORT", 0xFF, [&](const std::string& n) { return runSim({"-q", "--in", n + "=1", listing}); }},
        {"as85sim --in BYTE", 0xFF, [&](const std::string& n) { return runSim({"-q", "--in", "10=" + n, listing}); }},
        {"as85sim --start", 0xFFFF, [&](const std::string& n) { return runSim({"-q", "--start", n, listing}); }},
        {"as85sim --break", 0xFFFF, [&](const std::string& n) { return runSim({"-q", "--break", n, listing}); }},
        {"as85sim --set A=", 0xFF, [&](const std::string& n) { return runSim({"-q", "--set", "A=" + n, listing}); }},
        {"as85sim --set HL=", 0xFFFF, [&](const std::string& n) { return runSim({"-q", "--set", "HL=" + n, listing}); }},
        {"as85sim --expect ADDR:W=", 0xFFFF,
         [&](const std::string& n) { return runSim({"-q", "--expect", n + ":W=0", listing}); }},
    };
    for (const Probe& probe : probes) {
        for (const Case& c : Cases) {
            bool takes = c.value && *c.value <= probe.max;
            std::string err = probe.run(c.text);
            // A refused number is named in its option's message.
            std::string quoted(1, '\'');
            quoted.append(c.text).push_back('\'');
            bool refused = err.find(quoted) != std::string::npos || (*c.text == '\0' && err.find("not") != std::string::npos);
            EXPECT_EQ(refused, !takes) << probe.option << " " << c.text << "\n" << err;
        }
    }
}

}  // namespace
