#!/usr/bin/env bash
# Checks that the working tree's as85 writes exactly what an earlier commit's
# as85 writes: the same console text, exit status, listing and hex file, byte
# for byte, on the generated benchmark programs, on sources full of faults
# and odd characters (bench/noise.py), on the examples and on every source
# of the golden tests. A change made for speed must pass this.
#
#   bench/compare.sh            against HEAD
#   bench/compare.sh REF        against any commit
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

ref=$(git rev-parse "${1:-HEAD}")
build="$root/build-bench"
refdir="$build/ref-${ref:0:12}"
work="$build/compare"

if [ ! -x "$refdir/build/as85" ]; then
    echo "== building $ref" >&2
    rm -rf "$build"/ref-*
    mkdir -p "$refdir/src"
    git archive "$ref" | tar -x -C "$refdir/src"
    cmake -S "$refdir/src" -B "$refdir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAS85_TESTS=OFF >/dev/null
    cmake --build "$refdir/build" --target as85 >/dev/null
fi
echo "== building the working tree" >&2
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAS85_TESTS=OFF >/dev/null
cmake --build "$build" --target as85 >/dev/null

# The sources, made once and kept.
sources="$work/sources"
mkdir -p "$sources"
for lines in 3000 100000; do
    [ -f "$sources/gen$lines/prog.asm" ] && [ "$sources/gen$lines/prog.asm" -nt bench/gen.py ] && continue
    mkdir -p "$sources/gen$lines"
    python3 bench/gen.py "$lines" "$sources/gen$lines"
done
for seed in $(seq 1 16); do
    out="$sources/noise$seed.asm"
    [ -f "$out" ] && [ "$out" -nt bench/noise.py ] && continue
    if [ "$seed" -gt 13 ]; then
        python3 bench/noise.py "$seed" 12000 "$out" --many-names
    else
        python3 bench/noise.py "$seed" 3000 "$out"
    fi
done

list="$work/list.txt"
{
    echo "$sources/gen3000/prog.asm"
    echo "$sources/gen100000/prog.asm"
    ls "$sources"/noise*.asm
    find examples tests/golden/cases -type f -iname '*.asm' 2>/dev/null | sort
} > "$list"

count=0
differ=0
while IFS= read -r source; do
    count=$((count + 1))
    name=$(basename "$source")
    for side in new old; do
        rm -rf "$work/$side"
        mkdir -p "$work/$side"
        cp "$source" "$work/$side/$name"
    done
    set +e
    (cd "$work/new" && "$build/as85" "$name" > console.txt; echo $? > status.txt)
    (cd "$work/old" && "$refdir/build/as85" "$name" > console.txt; echo $? > status.txt)
    set -e
    if ! diff -r -q "$work/old" "$work/new" > /dev/null; then
        differ=$((differ + 1))
        echo "DIFFERENT: $source" >&2
        diff -r -q "$work/old" "$work/new" >&2 || true
    fi
done < "$list"
if [ "$differ" -gt 0 ]; then
    echo "$differ of $count sources give other output than ${ref:0:12}" >&2
    exit 1
fi
echo "$count sources: console, status, listing and hex identical to ${ref:0:12}"
