// Runs a program on the simulator until HLT and reports what it cost:
// instructions and T-states executed, wall and CPU time, the rates, and the
// peak resident memory of the process.
//
//   sim_bench PROGRAM.HEX [8080|8085]
//
// PROGRAM.HEX is this assembler's hex file of a program that is one block
// from 0000H, so its byte stream is the memory image.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/machine.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: sim_bench PROGRAM.HEX [8080|8085]\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string digits;
    for (char c : text) {
        if (c != '\r' && c != '\n') digits += c;
    }
    std::vector<sim::Byte> image;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) image.push_back(static_cast<sim::Byte>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    if (image.empty()) {
        std::fprintf(stderr, "sim_bench: %s holds no bytes\n", argv[1]);
        return 1;
    }
    const bool is8085 = argc > 2 && std::string(argv[2]) == "8085";

    sim::Machine machine(is8085 ? sim::Model::I8085 : sim::Model::I8080);
    machine.load(0, image);
    const std::clock_t cpuStart = std::clock();
    const auto wallStart = std::chrono::steady_clock::now();
    sim::Stop stop = sim::Stop::Budget;
    while (stop == sim::Stop::Budget) stop = machine.run(UINT64_MAX / 2);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    if (stop != sim::Stop::Halted) {
        std::fprintf(stderr, "sim_bench: the program did not end at HLT\n");
        return 1;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("model %s\ninstructions %llu\nT-states %llu\nwall %.3f s\ncpu %.3f s\n", is8085 ? "8085" : "8080",
                static_cast<unsigned long long>(machine.instructions), static_cast<unsigned long long>(machine.tStates),
                wall, cpu);
    std::printf("instructions/s (cpu) %.0f\nT-states/s (cpu) %.0f\ninstructions/s (wall) %.0f\npeak memory %ld KiB\n",
                static_cast<double>(machine.instructions) / cpu, static_cast<double>(machine.tStates) / cpu,
                static_cast<double>(machine.instructions) / wall, usage.ru_maxrss);
    return 0;
}
