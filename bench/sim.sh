#!/usr/bin/env bash
# The simulator's benchmark: assembles bench/sim/mix.asm (a loop over every
# group of instructions, about 1.5 billion T-states on the 8080) with as85,
# runs it to its HLT on the simulator, and prints instructions and T-states
# per second of CPU time and of wall time, with the peak memory. The machine
# may be shared: the CPU time is the figure to read, the wall time says how
# busy it was.
#
#   bash bench/sim.sh [8080|8085] [runs]      defaults: 8080, 3 runs
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
model=${1:-8080}
runs=${2:-3}
build="$root/build-bench"
work="$build/work-sim"
mkdir -p "$work"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAS85_TESTS=OFF >/dev/null
cmake --build "$build" --target as85 sim_bench >/dev/null
cp bench/sim/mix.asm "$work/"
(cd "$work" && "$build/as85" mix.asm >/dev/null)

echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on commit $(git rev-parse --short HEAD),"
echo "$(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')), load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)."
echo
echo "| run | model | instructions | T-states | CPU time | wall time | instructions/s (CPU) | T-states/s (CPU) | instructions/s (wall) | peak memory |"
echo "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|"
for run in $(seq 1 "$runs"); do
    "$build/sim_bench" "$work/mix.HEX" "$model" | awk -v run="$run" '
        /^instructions [0-9]/ { n = $2 } /^T-states [0-9]/ { t = $2 } /^cpu / { cpu = $2 } /^wall / { wall = $2 }
        /^peak memory/ { mem = $3 } /^model/ { m = $2 }
        END {
            printf "| %d | %s | %d | %d | %.3f s | %.3f s | %.0f M | %.0f M | %.0f M | %.1f MiB |\n",
                run, m, n, t, cpu, wall, n / cpu / 1e6, t / cpu / 1e6, n / wall / 1e6, mem / 1024
        }'
done
