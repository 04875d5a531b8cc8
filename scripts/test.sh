#!/usr/bin/env bash
# The one test command (README, CI). Runs every check in stages, quietly:
# each stage prints a line when it starts and one with its time when it
# ends; its output goes to a log under build-test/logs/, shown only when the
# stage fails. The first failing stage stops the run. The last line reads
# "N passed, 0 failed", or names the stage that failed and its log.
#
#   bash scripts/test.sh             every stage
#   bash scripts/test.sh tidy fuzz   only the stages so named
#
# A stage is one line at the bottom: a name, a title and a command. A
# command that exits with status 77 is skipped (a tool this machine lacks);
# its last line of output says why. In CI (CI=true) a skip is a failure,
# because .ci/run installs every tool a stage needs.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
logs=$root/build-test/logs
mkdir -p "$logs"
only=" $* "
passed=0
skipped=()
known=()
run_start=$SECONDS

elapsed() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }

# Sets cpu to the processor seconds used so far by the stages' processes.
# On a shared machine the wall time says little; this says what a stage
# costs. (Not called in a $(...): a subshell would count its own children.)
count_processor_seconds() {
    times >"$logs/.times"
    cpu=$(awk 'NR == 2 { split($1, u, /[ms]/); split($2, s, /[ms]/)
                         print int(u[1] * 60 + u[2] + s[1] * 60 + s[2]) }' "$logs/.times")
}

# stage NAME TITLE COMMAND [ARGUMENT...]
stage() {
    local name=$1 title=$2
    shift 2
    known+=("$name")
    if [ "$only" != "  " ] && [[ $only != *" $name "* ]]; then return 0; fi
    local log=$logs/$name.log start=$SECONDS status=0 cpu_start
    count_processor_seconds
    cpu_start=$cpu
    printf '%-10s %s\n' "$name" "$title"
    "$@" >"$log" 2>&1 </dev/null || status=$?
    local took
    count_processor_seconds
    took="$(elapsed $((SECONDS - start))) ($(elapsed $((cpu - cpu_start))) processor)"
    if [ "$status" -eq 77 ] && [ "${CI:-}" != true ]; then
        printf '%-10s skipped in %s: %s\n' "$name" "$took" "$(tail -n 1 "$log")"
        skipped+=("$name")
        return 0
    fi
    if [ "$status" -ne 0 ]; then
        [ "$status" -eq 77 ] && echo "(in CI no stage may skip: .ci/run installs what each stage needs)" >>"$log"
        printf '%-10s FAILED in %s (status %d); the end of %s:\n\n' "$name" "$took" "$status" "$log"
        tail -n 100 "$log" | sed 's/^/    /'
        printf '\n%d passed, 1 failed: %s (log: %s)\n' "$passed" "$name" "$log"
        exit 1
    fi
    printf '%-10s passed in %s\n' "$name" "$took"
    passed=$((passed + 1))
}

# The fuzz targets' replays run in the sanitizer stage, where a fault they
# reach is also caught when it does not crash.
release_tests() {
    cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DAS85_WERROR=ON -DAS85_TESTS=ON \
        -DAS85_FUZZ_REPLAY=OFF &&
        cmake --build build-test -j "$jobs" &&
        ctest --test-dir build-test --output-on-failure -j "$jobs"
}

# Every source the build compiles, and nothing it does not (a file of
# another platform's build would not parse here).
clang_tidy() {
    sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' build-test/compile_commands.json |
        grep "^$root/src/" | sort -u | xargs -P "$jobs" -n 3 clang-tidy -p build-test --quiet
}

# -O1 and line tables only: what the sanitizers' reports need (file and
# line of every frame), at about half the compile time of -O2 -g. The
# release build keeps the warnings that only -O2 brings. Built with clang and
# the fuzz targets, so that the fuzz stage fuzzes in this build instead of
# building every library a third time, and clang's warnings cover the tests
# as g++'s do.
sanitized_tests() {
    command -v clang++ >/dev/null || { echo "clang++ is not installed"; return 77; }
    # A folder of another compiler's build is started afresh: CMake would
    # reconfigure it without the options given here.
    if [ -f build-test-sanitize/CMakeCache.txt ] &&
        ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++$' build-test-sanitize/CMakeCache.txt; then
        rm -rf build-test-sanitize
    fi
    cmake -S . -B build-test-sanitize -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DAS85_WERROR=ON \
        -DAS85_TESTS=ON -DAS85_FUZZ=ON -DAS85_SANITIZE=address,undefined &&
        cmake --build build-test-sanitize -j "$jobs" &&
        ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1 \
            UBSAN_OPTIONS=print_stacktrace=1 \
            ctest --test-dir build-test-sanitize --output-on-failure -j "$jobs"
}

fuzz_seconds=${AS85_FUZZ_SECONDS:-105}

stage release  "Release build, warnings as errors; every test"       release_tests
stage tidy     "clang-tidy over the sources the build compiles"      clang_tidy
stage cppcheck "cppcheck over src/"                                  bash scripts/cppcheck.sh
stage sanitize "AddressSanitizer+UBSan build; every test"            sanitized_tests
stage fuzz     "Fuzzing for $fuzz_seconds seconds"                   bash fuzz/run.sh "$fuzz_seconds" build-test-sanitize
stage bench    "Benchmark smoke run: the generator and the byte check" bash bench/run.sh --smoke
stage dap      "Debug adapter driven by the protocol's test client, against the summary" bash scripts/dap-test.sh build-test
stage web      "Playground in headless Chromium, against the command line" bash scripts/web-test.sh build-test build-test-web
stage vscode   "VS Code extension: its grammars on every source, its .vsix built and read" bash scripts/vscode-test.sh build-test
stage lsp      "Language server with real clients: the protocol suite in Node, Neovim headless, Emacs with eglot" bash scripts/lsp-test.sh build-test
stage windows  "Windows archive under Wine, against the Linux build"      bash tests/windows/run.sh build-test build-test-windows
stage package  "Debian package: its files, its programs; in CI also installed and removed" bash scripts/check-package.sh build-test

for name in $only; do
    if [[ " ${known[*]} " != *" $name "* ]]; then
        echo "no stage is called $name; the stages are: ${known[*]}"
        exit 2
    fi
done
summary="$passed passed, 0 failed"
[ ${#skipped[@]} -gt 0 ] && summary="$summary, ${#skipped[@]} skipped (${skipped[*]})"
count_processor_seconds
echo "$summary in $(elapsed $((SECONDS - run_start))) ($(elapsed "$cpu") processor)"
