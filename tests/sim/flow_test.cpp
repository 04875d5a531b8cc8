// The opcode table's flow column against what the processor does:
// every opcode runs twice, once with every flag set and once with none, so
// that each conditional transfer is taken in one of the runs, and the kind
// is told from PC, SP and the stack afterwards.
#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "sim/opcodes.h"

namespace {

constexpr sim::Word Here = 0x1000;
constexpr sim::Word Stack = 0x3000;
constexpr sim::Word Popped = 0x1234;  // the word on the stack
constexpr sim::Word Operand = 0x4000;  // the word after the opcode

sim::Flow runOnce(sim::Model model, sim::Byte opcode, sim::Byte flags) {
    sim::Machine machine(model);
    simtest::loadProgram(machine, {opcode, static_cast<sim::Byte>(Operand), static_cast<sim::Byte>(Operand >> 8)}, Here);
    simtest::loadProgram(machine, {static_cast<sim::Byte>(Popped), static_cast<sim::Byte>(Popped >> 8)}, Stack);
    machine.cpu.pc = Here;
    machine.cpu.sp = Stack;
    machine.cpu.f = flags;
    machine.cpu.setHl(0x5678);
    machine.step();
    const sim::Cpu& cpu = machine.cpu;
    const auto next = static_cast<sim::Word>(Here + sim::instructionLength(model, opcode));
    const auto pushed = static_cast<sim::Word>(machine.peek(static_cast<sim::Word>(Stack - 2)) |
                                               machine.peek(static_cast<sim::Word>(Stack - 1)) << 8);
    if (cpu.halted) return sim::Halt;
    if (cpu.sp == Stack - 2 && pushed == next && cpu.pc != next) return sim::Call;
    if (cpu.sp == Stack + 2 && cpu.pc == Popped) return sim::Ret;
    if (cpu.sp == Stack && cpu.pc != next) return sim::Jump;
    return sim::Seq;
}

void checkModel(sim::Model model) {
    for (int op = 0; op < 256; ++op) {
        const auto opcode = static_cast<sim::Byte>(op);
        const sim::Flow allSet = runOnce(model, opcode, 0xFF);
        const sim::Flow flow = allSet != sim::Seq ? allSet : runOnce(model, opcode, 0x00);
        EXPECT_EQ(sim::opcodeRow(model, opcode).flow, flow) << "opcode " << std::hex << op;
    }
}

TEST(OpcodeTable, FlowColumnAgreesWithTheProcessorOnThe8085) { checkModel(sim::Model::I8085); }
TEST(OpcodeTable, FlowColumnAgreesWithTheProcessorOnThe8080) { checkModel(sim::Model::I8080); }

}  // namespace
