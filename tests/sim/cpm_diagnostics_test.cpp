// The two public CPU diagnostics beside the project (../shared/cpu-tests),
// run as CP/M programs on the 8080 with the usual two stubs: OUT 0 at 0000H
// ends the run, OUT 1 at 0005H serves the BDOS (function 2 prints E,
// function 9 the text at DE up to '$') and returns. With these stubs an
// exact 8080 executes a known number of instructions and T-states. Skipped
// when the folder is absent.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "machine_fixture.h"

namespace {

struct CpmHost {
    sim::Machine* machine;
    std::string printed;
};

void cpmOutput(void* context, sim::Byte port, sim::Byte) {
    auto& host = *static_cast<CpmHost*>(context);
    sim::Machine& m = *host.machine;
    if (port == 0) {
        m.requestStop();
    } else if (port == 1 && m.cpu.c == 2) {
        host.printed += static_cast<char>(m.cpu.e);
    } else if (port == 1 && m.cpu.c == 9) {
        for (sim::Word address = m.cpu.de(); m.peek(address) != '$'; ++address) host.printed += static_cast<char>(m.peek(address));
    }
}

struct Outcome {
    bool ended = false;
    std::string printed;
    std::uint64_t instructions = 0;
    std::uint64_t tStates = 0;
};

Outcome runDiagnostic(const char* name, sim::Model model) {
    const std::filesystem::path path = std::filesystem::path(CPU_TESTS_DIR) / name;
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    const std::vector<sim::Byte> program((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

    sim::Machine m(model);
    m.load(0x0100, program);
    simtest::loadProgram(m, {0xD3, 0x00}, 0x0000);        // OUT 0
    simtest::loadProgram(m, {0xD3, 0x01, 0xC9}, 0x0005);  // OUT 1; RET
    m.cpu.pc = 0x0100;
    CpmHost host{&m, {}};
    m.setPorts(nullptr, cpmOutput, &host);
    const sim::Stop stop = m.run(10'000'000);
    return {stop == sim::Stop::Requested && m.cpu.pc == 0x0002, host.printed, m.instructions, m.tStates};
}

bool diagnosticsPresent() { return std::filesystem::exists(std::filesystem::path(CPU_TESTS_DIR) / "TST8080.COM"); }

TEST(CpmDiagnostics, Tst8080PassesWithTheExact8080Totals) {
    if (!diagnosticsPresent()) GTEST_SKIP() << "no " << CPU_TESTS_DIR;
    const Outcome outcome = runDiagnostic("TST8080.COM", sim::Model::I8080);
    EXPECT_TRUE(outcome.ended);
    EXPECT_NE(outcome.printed.find("CPU IS OPERATIONAL"), std::string::npos) << outcome.printed;
    EXPECT_EQ(outcome.instructions, 651u);
    EXPECT_EQ(outcome.tStates, 4924u);
}

TEST(CpmDiagnostics, Preliminary8080ExerciserPassesWithTheExact8080Totals) {
    if (!diagnosticsPresent()) GTEST_SKIP() << "no " << CPU_TESTS_DIR;
    const Outcome outcome = runDiagnostic("8080PRE.COM", sim::Model::I8080);
    EXPECT_TRUE(outcome.ended);
    EXPECT_NE(outcome.printed.find("8080 Preliminary tests complete"), std::string::npos) << outcome.printed;
    EXPECT_EQ(outcome.instructions, 1061u);
    EXPECT_EQ(outcome.tStates, 7817u);
}

// Both programs are written for the 8080 and the 8085 alike: the 8085 must
// pass them too (its totals differ, its text does not).
TEST(CpmDiagnostics, BothPassOnThe8085) {
    if (!diagnosticsPresent()) GTEST_SKIP() << "no " << CPU_TESTS_DIR;
    const Outcome tst = runDiagnostic("TST8080.COM", sim::Model::I8085);
    EXPECT_TRUE(tst.ended);
    EXPECT_NE(tst.printed.find("CPU IS OPERATIONAL"), std::string::npos) << tst.printed;
    const Outcome pre = runDiagnostic("8080PRE.COM", sim::Model::I8085);
    EXPECT_TRUE(pre.ended);
    EXPECT_NE(pre.printed.find("8080 Preliminary tests complete"), std::string::npos) << pre.printed;
}

}  // namespace
