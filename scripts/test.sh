#!/usr/bin/env bash
# The one test command (README, CI). Builds with warnings as errors and runs
# everything, stopping at the first failure:
#   1. release build, every test
#   2. clang-tidy (.clang-tidy) and cppcheck over src/
#   3. AddressSanitizer and UndefinedBehaviorSanitizer build, every test
#   4. a bounded fuzz run from the committed seeds (AS85_FUZZ_SECONDS, 90)
#   5. the benchmark's smoke run, so that its generator keeps working
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
stage() { printf '\n=== %s\n' "$*"; }

stage "Release build, warnings as errors; all tests"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DAS85_WERROR=ON
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j "$jobs"

stage "clang-tidy over src/"
find src -name '*.cpp' -print0 | sort -z | xargs -0 -P "$jobs" -n 3 clang-tidy -p build-test --quiet

stage "cppcheck over src/"
bash scripts/cppcheck.sh

stage "AddressSanitizer and UndefinedBehaviorSanitizer build; all tests"
cmake -S . -B build-test-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAS85_WERROR=ON \
  -DAS85_SANITIZE=address,undefined
cmake --build build-test-sanitize
ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-test-sanitize --output-on-failure -j "$jobs"

stage "Fuzzing for ${AS85_FUZZ_SECONDS:-90} seconds"
bash fuzz/run.sh "${AS85_FUZZ_SECONDS:-90}" build-test-fuzz

stage "Benchmark smoke run: the generator and the byte check, no timing"
bash bench/run.sh --smoke

stage "All passed"
