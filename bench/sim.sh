#!/usr/bin/env bash
# The simulator's benchmark: assembles bench/sim/mix.asm (a loop over every
# group of instructions, about 1.5 billion T-states on the 8080) with as85
# and runs it to its HLT three ways: on the library alone (sim_bench: the
# core's run loop and nothing else), through the as85sim program, and
# through as85sim in CP/M mode. A one-instruction program run through
# as85sim gives the cost of starting the program. From these it says what
# each part costs: the core per instruction, the program's session around
# it per instruction, and the start.
#
# The machine may be shared: each figure is the best of the runs (the
# process's own CPU time, user plus system), and the load average is
# printed. With --count, each part also runs once under callgrind on a
# program of one round (1/40 of the loop), which counts the host's
# instructions per simulated instruction: a figure no other load changes.
#
#   bash bench/sim.sh [8080|8085] [runs] [--count]     defaults: 8080, 3 runs
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
model=${1:-8080}
runs=${2:-3}
count=${3:-}
build="$root/build-bench"
work="$build/work-sim"
mkdir -p "$work"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAS85_TESTS=OFF >/dev/null
cmake --build "$build" --target as85 as85sim sim_bench >/dev/null
cp bench/sim/mix.asm "$work/"
sed 's/^OUTER   = 40\./OUTER   = 1./' bench/sim/mix.asm >"$work/mix1.asm"
printf '        .ABS\nSTART:  HLT\n        .END START\n' >"$work/halt.asm"
(cd "$work" && for source in mix mix1 halt; do "$build/as85" "$source.asm" >/dev/null; done)

echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on commit $(git rev-parse --short HEAD),"
echo "$(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')), load average before the run: $(cut -d' ' -f1-3 /proc/loadavg)."
echo

echo "The core alone (sim_bench):"
echo
echo "| run | model | instructions | T-states | CPU time | wall time | instructions/s (CPU) | T-states/s (CPU) | instructions/s (wall) | peak memory |"
echo "|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|"
core_best=
for run in $(seq 1 "$runs"); do
    line=$("$build/sim_bench" "$work/mix.HEX" "$model" | awk -v run="$run" '
        /^instructions [0-9]/ { n = $2 } /^T-states [0-9]/ { t = $2 } /^cpu / { cpu = $2 } /^wall / { wall = $2 }
        /^peak memory/ { mem = $3 } /^model/ { m = $2 }
        END {
            printf "| %d | %s | %d | %d | %.3f s | %.3f s | %.0f M | %.0f M | %.0f M | %.1f MiB |\n",
                run, m, n, t, cpu, wall, n / cpu / 1e6, t / cpu / 1e6, n / wall / 1e6, mem / 1024
        }')
    echo "$line"
    cpu=$(echo "$line" | awk -F'|' '{ sub(/ s/, "", $6); print $6 + 0 }')
    core_best=$(awk -v a="$cpu" -v b="${core_best:-$cpu}" 'BEGIN { print (a < b ? a : b) }')
done
echo

# One as85sim run: prints "INSTRUCTIONS CPU-SECONDS". The program's own
# output (its OUT lines) goes nowhere; --stats gives the count.
max_cycles=4000000000
program_run() {
    local stats
    stats=$( { /usr/bin/time -f 'cpu %U %S' "$build/as85sim" --cpu "$model" -q --stats --max-cycles "$max_cycles" "$@" \
                >/dev/null; } 2>&1 )
    echo "$stats" | awk '/^instructions/ { gsub(",", ""); n = $2 } /^cpu / { cpu = $2 + $3 } END { print n, cpu }'
}

# The best of the runs of one as85sim command: "INSTRUCTIONS CPU-SECONDS".
program_best() {
    local best="" run result
    for run in $(seq 1 "$runs"); do
        result=$(program_run "$@")
        best=$(echo "$result ${best:-$result}" | awk '{ print ($2 < $4 ? $1 " " $2 : $3 " " $4) }')
    done
    echo "$best"
}

echo "Through the program (as85sim --cpu $model -q --stats, its output discarded; the best of $runs runs):"
echo
echo "| what runs | instructions | CPU time | instructions/s (CPU) |"
echo "|---|---:|---:|---:|"
# The start is too short for the clock alone: 50 starts in a row, per start.
starts=50
start_cpu=
for run in $(seq 1 "$runs"); do
    cpu=$( { /usr/bin/time -f 'cpu %U %S' bash -c 'for i in $(seq "$1"); do "$2" --cpu "$3" -q "$4" >/dev/null; done' \
             _ "$starts" "$build/as85sim" "$model" "$work/halt.LST"; } 2>&1 | awk -v k="$starts" '/^cpu / { print ($2 + $3) / k }')
    start_cpu=$(awk -v a="$cpu" -v b="${start_cpu:-$cpu}" 'BEGIN { print (a < b ? a : b) }')
done
read -r plain_n plain_cpu < <(program_best "$work/mix.LST")
read -r cpm_n cpm_cpu < <(program_best --cpm --start START "$work/mix.LST")
printf '| a HLT alone: the program'"'"'s start (%d starts, per start) | 1 | %.4f s | |\n' "$starts" "$start_cpu"
printf '| mix.LST | %d | %.3f s | %.0f M |\n' "$plain_n" "$plain_cpu" "$(echo "$plain_n $plain_cpu" | awk '{ print $1 / $2 / 1e6 }')"
printf '| mix.LST with --cpm --start START | %d | %.3f s | %.0f M |\n' "$cpm_n" "$cpm_cpu" "$(echo "$cpm_n $cpm_cpu" | awk '{ print $1 / $2 / 1e6 }')"
echo

echo "What each part costs (best CPU times; the session is the program's time less its start and the core's):"
echo
awk -v n="$plain_n" -v core="$core_best" -v start="$start_cpu" -v plain="$plain_cpu" -v cpm="$cpm_cpu" 'BEGIN {
    printf "| part | cost |\n|---|---:|\n"
    printf "| the core | %.2f ns an instruction |\n", core / n * 1e9
    printf "| the session around it | %.2f ns an instruction |\n", (plain - start - core) / n * 1e9
    printf "| the session in CP/M mode | %.2f ns an instruction |\n", (cpm - start - core) / n * 1e9
    printf "| the program'"'"'s start | %.2f ms |\n", start * 1e3
    printf "| the program against the library | %.2fx the CPU time (CP/M mode: %.2fx) |\n", plain / core, cpm / core
}'

if [ "$count" = "--count" ]; then
    echo
    echo "Host instructions per simulated instruction (callgrind; mix1.asm is one round of the loop; an"
    echo "as85sim row's start, the HLT row's count, is taken off before dividing):"
    echo
    echo "| what runs | simulated instructions | host instructions | per simulated instruction |"
    echo "|---|---:|---:|---:|"
    # counted LABEL START-COUNT COMMAND...: one row; prints nothing else.
    counted() {
        local label=$1 start=$2 n refs log
        shift 2
        local out="$work/callgrind.out"
        log=$(valgrind --tool=callgrind --callgrind-out-file="$out" "$@" 2>&1 | grep -E '^instructions|refs:')
        n=$(echo "$log" | awk '/^instructions/ { gsub(",", ""); print $2; exit }')
        refs=$(echo "$log" | awk '/refs:/ { gsub(",", "", $NF); print $NF }')
        rm -f "$out"
        printf '| %s | %d | %d | %s |\n' "$label" "$n" "$refs" "$(echo "$refs $start $n" | awk '$2 == "-" { print ""; exit } { printf "%.1f", ($1 - $2) / $3 }')"
        last_refs=$refs
    }
    counted "a HLT alone: the program's start" - "$build/as85sim" --cpu "$model" -q --stats "$work/halt.LST"
    start_refs=$last_refs
    counted "the core (sim_bench)" 0 "$build/sim_bench" "$work/mix1.HEX" "$model"
    counted "as85sim" "$start_refs" "$build/as85sim" --cpu "$model" -q --stats "$work/mix1.LST"
    counted "as85sim --cpm" "$start_refs" "$build/as85sim" --cpu "$model" -q --stats --cpm --start START "$work/mix1.LST"
    # The CP/M diagnostics beside the project, when they are there: too
    # short for the clock, and mostly the start of a program loaded from a
    # .COM file, which costs less than a listing's: no division.
    for com in TST8080 8080PRE; do
        if [ -f "$root/../shared/cpu-tests/$com.COM" ]; then
            counted "../shared/cpu-tests/$com.COM, --cpu 8080 --cpm" - \
                "$build/as85sim" --cpu 8080 -q --stats --cpm "$root/../shared/cpu-tests/$com.COM"
        fi
    done
fi
