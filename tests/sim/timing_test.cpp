// T-states of every opcode on both models, executed, against the two opcode
// charts below, written from the 8085 and 8080 manuals' instruction
// summaries ("a/b": not taken / taken). Each opcode runs once with F = 00H
// and once with F = FFH, which makes every condition false in one run and
// true in the other (NZ NC PO P hold with F = 00H; Z C PE M with FFH).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "sim/opcodes.h"

namespace {

// Rows 0x to Fx, columns x0 to xF.
constexpr const char* Chart8085 =
    " 4   10 7  6  4    4    7  4   10 10 7  6  4    4  7  4 "
    " 7   10 7  6  4    4    7  4   10 10 7  6  4    4  7  4 "
    " 4   10 16 6  4    4    7  4   10 10 16 6  4    4  7  4 "
    " 4   10 13 6  10   10   10 4   10 10 13 6  4    4  7  4 "
    " 4   4  4  4  4    4    7  4   4  4  4  4  4    4  7  4 "
    " 4   4  4  4  4    4    7  4   4  4  4  4  4    4  7  4 "
    " 4   4  4  4  4    4    7  4   4  4  4  4  4    4  7  4 "
    " 7   7  7  7  7    7    5  7   4  4  4  4  4    4  7  4 "
    " 4   4  4  4  4    4    7  4   4  4  4  4  4    4  7  4 "
    " 4   4  4  4  4    4    7  4   4  4  4  4  4    4  7  4 "
    " 4   4  4  4  4    4    7  4   4  4  4  4  4    4  7  4 "
    " 4   4  4  4  4    4    7  4   4  4  4  4  4    4  7  4 "
    " 6/12 10 7/10 10 9/18 12 7 12  6/12 10 7/10 6/12 9/18 18 7 12 "
    " 6/12 10 7/10 10 9/18 12 7 12  6/12 10 7/10 10   9/18 7/10 7 12 "
    " 6/12 10 7/10 16 9/18 12 7 12  6/12 6  7/10 4    9/18 10   7 12 "
    " 6/12 10 7/10 4  9/18 12 7 12  6/12 6  7/10 4    9/18 7/10 7 12 ";

constexpr const char* Chart8080 =
    " 4   10 7  5  5    5    7  4   4  10 7  5  5    5  7  4 "
    " 4   10 7  5  5    5    7  4   4  10 7  5  5    5  7  4 "
    " 4   10 16 5  5    5    7  4   4  10 16 5  5    5  7  4 "
    " 4   10 13 5  10   10   10 4   4  10 13 5  5    5  7  4 "
    " 5   5  5  5  5    5    7  5   5  5  5  5  5    5  7  5 "
    " 5   5  5  5  5    5    7  5   5  5  5  5  5    5  7  5 "
    " 5   5  5  5  5    5    7  5   5  5  5  5  5    5  7  5 "
    " 7   7  7  7  7    7    7  7   5  5  5  5  5    5  7  5 "
    " 4   4  4  4  4    4    7  4   4  4  4  4  4    4  7  4 "
    " 4   4  4  4  4    4    7  4   4  4  4  4  4    4  7  4 "
    " 4   4  4  4  4    4    7  4   4  4  4  4  4    4  7  4 "
    " 4   4  4  4  4    4    7  4   4  4  4  4  4    4  7  4 "
    " 5/11 10 10 10 11/17 11 7 11  5/11 10 10 10 11/17 17 7 11 "
    " 5/11 10 10 10 11/17 11 7 11  5/11 10 10 10 11/17 17 7 11 "
    " 5/11 10 10 18 11/17 11 7 11  5/11 5  10 4  11/17 17 7 11 "
    " 5/11 10 10 4  11/17 11 7 11  5/11 5  10 4  11/17 17 7 11 ";

struct Cost {
    int notTaken;
    int taken;
};

std::vector<Cost> readChart(const char* chart) {
    std::vector<Cost> costs;
    std::istringstream in(chart);
    std::string cell;
    while (in >> cell) {
        const auto slash = cell.find('/');
        if (slash == std::string::npos) costs.push_back({std::stoi(cell), std::stoi(cell)});
        else costs.push_back({std::stoi(cell.substr(0, slash)), std::stoi(cell.substr(slash + 1))});
    }
    return costs;
}

// The states one instruction takes when run with this F. The stack and the
// operands point at zeroed memory, so every instruction completes.
int measure(sim::Model model, sim::Byte opcode, sim::Byte flags) {
    sim::Machine m(model);
    m.poke(0x1000, opcode);
    m.cpu.pc = 0x1000;
    m.cpu.sp = 0x8000;
    m.cpu.f = flags;
    m.step();
    return static_cast<int>(m.tStates);
}

// Which run is the taken one: the condition in bits 5-3 holds with F = 00H
// when it is NZ, NC, PO or P (even codes). RSTV goes when V is set, JNK
// when K is clear, JK when K is set.
bool takenWithZeroFlags(sim::Model model, sim::Byte opcode) {
    if (model == sim::Model::I8085 && opcode == 0xCB) return false;
    if (model == sim::Model::I8085 && opcode == 0xDD) return true;
    if (model == sim::Model::I8085 && opcode == 0xFD) return false;
    return ((opcode >> 3) & 1) == 0;
}

void checkModel(sim::Model model, const char* chart) {
    const std::vector<Cost> costs = readChart(chart);
    ASSERT_EQ(costs.size(), 256u);
    for (int op = 0; op < 256; ++op) {
        const auto opcode = static_cast<sim::Byte>(op);
        const Cost cost = costs[static_cast<std::size_t>(op)];
        const bool zeroTakes = takenWithZeroFlags(model, opcode);
        const int withZero = measure(model, opcode, 0x00);
        const int withOnes = measure(model, opcode, 0xFF);
        SCOPED_TRACE(testing::Message() << "opcode " << std::hex << op);
        EXPECT_EQ(zeroTakes ? withZero : withOnes, cost.taken);
        EXPECT_EQ(zeroTakes ? withOnes : withZero, cost.notTaken);
        EXPECT_EQ(sim::states(model, opcode, false), cost.notTaken);
        EXPECT_EQ(sim::states(model, opcode, true), cost.taken);
    }
}

TEST(Timing, EveryOpcodeOnThe8085) { checkModel(sim::Model::I8085, Chart8085); }
TEST(Timing, EveryOpcodeOnThe8080) { checkModel(sim::Model::I8080, Chart8080); }

}  // namespace
