#!/usr/bin/env bash
# Builds the fuzz target with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes for a bounded time, starting from
# the committed seeds and every input that once failed.
#
#   bash fuzz/run.sh [seconds] [build folder]
#
# Defaults: 90 seconds, build-fuzz; the assembler's target gets two thirds
# of them and the simulator's (fuzz_sim.cpp) the rest. New inputs go to a working corpus that is
# thrown away unless AS85_FUZZ_CORPUS names a folder to keep it in (a longer
# campaign: see doc/fuzzing.md). An input that breaks a rule is saved in the
# build folder as failure-*; add it to fuzz/regressions/ once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-90}
build=${2:-build-fuzz}

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DAS85_WERROR=ON -DAS85_SANITIZE=address,undefined -DAS85_FUZZ=ON -DAS85_TESTS=OFF >/dev/null
cmake --build "$build" --target as85_fuzz sim_fuzz
sim_seconds=$((seconds / 3))
seconds=$((seconds - sim_seconds))

work=$(mktemp -d)
corpus=${AS85_FUZZ_CORPUS:-$work/corpus}
mkdir -p "$corpus"

# The target writes its scratch files under TMPDIR; a memory file system
# makes every run cheaper where there is one.
scratch=$work/scratch
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch=$(mktemp -d /dev/shm/as85-fuzz.XXXXXX); fi
mkdir -p "$scratch"
trap 'rm -rf "$work" "$scratch"' EXIT

status=0
TMPDIR=$scratch "$build/fuzz/as85_fuzz" \
  -dict=fuzz/as85.dict -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$build/failure-" \
  "$corpus" fuzz/corpus fuzz/regressions || status=$?
if [ "$status" -eq 0 ]; then
  mkdir -p "$work/sim-corpus"
  "$build/fuzz/sim_fuzz" -max_total_time="$sim_seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/failure-sim-" \
    "$work/sim-corpus" fuzz/sim-regressions || status=$?
fi
if [ "$status" -ne 0 ]; then
  echo "fuzzing found a failing input: $(ls "$build"/failure-* 2>/dev/null | tr '\n' ' ')" >&2
fi
exit "$status"
