#!/usr/bin/env bash
# Assembles generated sources of two sizes (10 MB and 100 MB by default) with
# the release build and reports, for each, the time and the peak memory the
# run took. Memory must not grow with the source; time should grow in step
# with it (the ratio of the times near the ratio of the sizes).
#
#   bash scripts/stress.sh [small MB] [large MB]
#
# Needs /usr/bin/time (Debian: time). Files go to a temporary folder that is
# removed at the end; the large run writes about three times its size.
set -euo pipefail
cd "$(dirname "$0")/.."
small=${1:-10}
large=${2:-100}

build=build-stress
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAS85_TESTS=OFF >/dev/null
cmake --build "$build" --target as85 >/dev/null
binary=$PWD/$build/as85

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One block of every kind of line: instructions, data, text, a label that
# moves (so 'M' from the second block on), an assignment, an error, comments.
block=$work/block.asm
cat >"$block" <<'ASM'
; a block of the stress source
LOOP:   MVI A,10H               ; a comment after an instruction
        LXI H,1234H
        MOV M,A
        ADI (3*4+1)/2
        .BYTE 1,2,3,4,5,6,7
        .WORD LOOP,.,LOOP+10
        .ASCII /Some text, with a ; inside/
        JNZ LOOP
COUNT = COUNT + 1
        MVI Q,300
        CALL 0FFFFH*2
ASM

# Doubles the block into a 1 MiB chunk, then repeats the chunk.
make_source() {
  local megabytes=$1 out=$2 chunk=$work/chunk.asm
  cp "$block" "$chunk"
  while [ "$(stat -c %s "$chunk")" -lt 1048576 ]; do cat "$chunk" "$chunk" >"$chunk.2"; mv "$chunk.2" "$chunk"; done
  head -c 1048576 "$chunk" | sed '$d' >"$chunk.1"  # whole lines only
  : >"$out"
  for _ in $(seq "$megabytes"); do cat "$chunk.1" >>"$out"; done
}

run() {
  local megabytes=$1 source=$work/S$1.ASM
  make_source "$megabytes" "$source"
  local bytes lines
  bytes=$(stat -c %s "$source")
  lines=$(wc -l <"$source")
  /usr/bin/time -f '%e %U %S %M' -o "$work/time" "$binary" "$source" >"$work/console"
  read -r wall user sys rss <"$work/time"
  printf '%6s MB source: %9d lines, %s s wall (%s user, %s sys), peak memory %s KB, listing %d bytes; %s\n' \
    "$megabytes" "$lines" "$wall" "$user" "$sys" "$rss" "$(stat -c %s "$work/S$megabytes.LST")" \
    "$(tail -c +2 "$work/console" | tr -d '\r' | tail -n 1)"
  echo "$bytes $wall $rss" >"$work/result$megabytes"
  rm -f "$source" "$work/S$megabytes.LST" "$work/S$megabytes.HEX"
}

run "$small"
run "$large"
read -r sbytes swall srss <"$work/result$small"
read -r lbytes lwall lrss <"$work/result$large"
awk -v sb="$sbytes" -v lb="$lbytes" -v st="$swall" -v lt="$lwall" -v sr="$srss" -v lr="$lrss" 'BEGIN {
  printf "size ratio %.1f, time ratio %.1f, peak memory %d KB -> %d KB\n", lb / sb, (st > 0 ? lt / st : 0), sr, lr
}'
