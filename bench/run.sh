#!/usr/bin/env bash
# Times as85 against the I/O floor and four other assemblers on generated
# programs of 10,000, 100,000 and 1,000,000 lines, after checking that every
# assembler produced the same machine code; prints one table and writes it,
# with a plot of time against size, to bench/results/.
#
#   bench/run.sh                 the whole benchmark (installs the peers with apt-get)
#   bench/run.sh --smoke         1,000 lines, as85 alone: the generator, the run and
#                                the byte check against any peer already installed
#   bench/run.sh --sizes "10000 100000"   other sizes
#   bench/run.sh --baseline REF  also times as85 built from commit REF, for a
#                                before-and-after under the same conditions
#
# Nothing here fails on a time: only a wrong byte or a failed run stops it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

smoke=0
baseline=""
sizes="10000 100000 1000000"
while [ $# -gt 0 ]; do
    case "$1" in
    --smoke) smoke=1; sizes=1000 ;;
    --sizes) sizes="$2"; shift ;;
    --baseline) baseline=$(git rev-parse --short "$2"); shift ;;
    *) echo "usage: bench/run.sh [--smoke] [--sizes \"N ...\"]" >&2; exit 2 ;;
    esac
    shift
done

build="$root/build-bench"
work="$build/work"
results="$root/bench/results"
mkdir -p "$work"

say() { printf '%s\n' "$*" >&2; }

# --- the release binary, in a build folder of its own
say "== building the release binary in $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAS85_TESTS=OFF >/dev/null
cmake --build "$build" --target as85 >/dev/null
as85="$build/as85"
if [ -n "$baseline" ]; then
    base_dir="$build/base-$baseline"
    if [ ! -x "$base_dir/build/as85" ]; then
        say "== building the release binary of $baseline"
        rm -rf "$base_dir"
        mkdir -p "$base_dir/src"
        git archive "$baseline" | tar -x -C "$base_dir/src"
        cmake -S "$base_dir/src" -B "$base_dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAS85_TESTS=OFF >/dev/null
        cmake --build "$base_dir/build" --target as85 >/dev/null
    fi
fi

# --- the peers and the tools, from Debian
peers="sdasz80 crasm pasmo z80asm"
if [ "$smoke" = 0 ]; then
    missing=""
    for tool in sdasz80:sdcc crasm:crasm pasmo:pasmo z80asm:z80asm hyperfine:hyperfine gnuplot:gnuplot-nox; do
        command -v "${tool%%:*}" >/dev/null || missing="$missing ${tool#*:}"
    done
    [ -x /usr/bin/time ] || missing="$missing time"
    if [ -n "$missing" ]; then
        say "== installing$missing"
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
    fi
fi

# What each assembler is run as, in its own folder with its own source; the
# listing of each goes to a file. pasmo has no listing of its own: its -d
# trace (address, bytes and statement of every line) stands in for one.
command_of() {
    case "$1" in
    as85) echo "$as85 prog.asm > /dev/null" ;;
    baseline) echo "$base_dir/build/as85 prog.asm > /dev/null" ;;
    floor) echo "cat prog.asm > floor.copy && head -c $2 /dev/zero > floor.lst" ;;
    sdasz80) echo "sdasz80 -l -o prog_sdas.rel prog_sdas.s" ;;
    crasm) echo "crasm -o crasm.hex prog_crasm.asm > crasm.lst 2> /dev/null" ;;
    pasmo) echo "pasmo -d --hex prog.z80 pasmo.hex pasmo.sym > pasmo.lst" ;;
    z80asm) echo "z80asm -lz80asm.lst -i prog.z80 -o z80asm.bin" ;;
    esac
}

# How many timed runs: fewer for the slow ones at the large sizes.
runs_of() {
    local who=$1 lines=$2
    if [ "$who" = as85 ] || [ "$who" = baseline ] || [ "$who" = floor ]; then
        [ "$lines" -ge 1000000 ] && echo 10 || echo 20
    else
        [ "$lines" -ge 1000000 ] && echo 3 || echo 5
    fi
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
record="$work/results.jsonl"
: > "$record"
: > "$record.checks"

for lines in $sizes; do
    dir="$work/$lines"
    mkdir -p "$dir"
    if [ ! -f "$dir/prog.asm" ] || [ "$dir/prog.asm" -ot bench/gen.py ]; then
        say "== generating $lines lines"
        python3 bench/gen.py "$lines" "$dir"
    fi
    cd "$dir"

    # as85 first: its hex file is what the others are checked against.
    console=$($as85 prog.asm | tr -d '\r')
    case "$console" in
    *" No errors.") ;;
    *) say "as85 reported errors on the generated program:"; say "$console"; exit 1 ;;
    esac
    total=$(awk '{ s += $1 } END { print s }' blocks.txt)
    hexbytes=$(python3 -c "import sys; print(len(bytes.fromhex(''.join(open('prog.HEX').read().split()))))")
    if [ "$hexbytes" != "$total" ]; then
        say "as85 made $hexbytes bytes, the program has $total"
        exit 1
    fi
    lst_size=$(stat -c %s prog.LST)
    src_size=$(stat -c %s prog.asm)
    blocks=$(wc -l < blocks.txt)
    say "== $lines lines: $src_size source bytes, $total code bytes in $blocks blocks, listing $lst_size bytes"

    who_list="as85 floor"
    if [ -n "$baseline" ]; then
        # The earlier build must write the very same files.
        mkdir -p base && cp prog.asm base/ && (cd base && "$base_dir/build/as85" prog.asm >/dev/null)
        cmp -s base/prog.LST prog.LST && cmp -s base/prog.HEX prog.HEX || {
            say "as85 of $baseline writes another listing or hex file"; exit 1; }
        who_list="as85 baseline floor"
    fi
    for peer in $peers; do
        command -v "$peer" >/dev/null || { say "   $peer is not installed: left out"; continue; }
        eval "$(command_of "$peer")" || { say "$peer failed on the program"; exit 1; }
        case "$peer" in
        sdasz80) sdldz80 -i sdas.ihx prog_sdas.rel >/dev/null; out="ihex sdas.ihx" ;;
        crasm) out="ihex crasm.hex" ;;
        pasmo) out="ihex pasmo.hex" ;;
        z80asm) out="bin z80asm.bin" ;;
        esac
        verdict=$(python3 "$root/bench/compare.py" prog.HEX blocks.txt $out) || {
            say "$peer made other bytes than as85: $verdict"; exit 1; }
        say "   $peer: same bytes ($verdict)"
        echo "{\"who\":\"$peer\",\"lines\":$lines,\"check\":\"$verdict\"}" >> "$record.checks"
        who_list="$who_list $peer"
    done
    [ "$smoke" = 1 ] && { say "   smoke: as85 and the byte check work"; cd "$root"; continue; }

    for who in $who_list; do
        cmd=$(command_of "$who" "$lst_size")
        runs=$(runs_of "$who" "$lines")
        say "   timing $who ($runs runs)"
        # The run that checked the bytes has just read the source: for the
        # peers that take seconds it is the warm-up.
        warmup=1
        [ "$who" != as85 ] && [ "$who" != baseline ] && [ "$who" != floor ] && [ "$lines" -ge 1000000 ] && warmup=0
        hyperfine --style none --warmup "$warmup" --runs "$runs" --export-json "$dir/$who.json" "$cmd" >/dev/null 2>&1
        if [ "$who" = floor ]; then
            /usr/bin/time -f %M -o "$dir/$who.mem" sh -c "$cmd"
        else
            # The redirections are this shell's, so the time is the assembler's alone.
            eval "/usr/bin/time -f %M -o \"$dir/$who.mem\" ${cmd}"
        fi
        times=$(python3 -c "import json; r = json.load(open('$dir/$who.json'))['results'][0]; print(r['median'], r['user'] + r['system'])")
        kib=$(tail -1 "$dir/$who.mem")
        echo "{\"who\":\"$who\",\"lines\":$lines,\"seconds\":${times% *},\"cpu\":${times#* },\"kib\":$kib,\"source\":$src_size,\"runs\":$runs}" >> "$record"
    done
    cd "$root"
done

[ "$smoke" = 1 ] && { rm -f "$record.checks"; exit 0; }

mkdir -p "$results"
{
    echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') on commit $(git rev-parse --short HEAD)$(git diff --quiet HEAD -- src || echo ' with changes to src/'),"
    echo "$(nproc) cores ($(lscpu | sed -n 's/^Model name: *//p')), load average before the run: $load_before."
    echo
} > "$results/machine.txt"
python3 bench/report.py "$record" "$record.checks" "$results" "$baseline"
rm -f "$record.checks"
