#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes each for its share of a bounded
# time, starting from its seeds, every input that once failed, and seeds
# made from the examples, the golden cases and the converter's test
# programs. Then prints, per target, the executions, the coverage reached,
# the corpus and what was found.
#
#   bash fuzz/run.sh [seconds] [build folder]
#
# Defaults: 105 seconds shared equally by the targets, build-fuzz.
# AS85_FUZZ_TARGETS names a subset ("as85 sim"). New inputs go to working
# corpora that are thrown away unless AS85_FUZZ_CORPUS names a folder to keep
# them in (fuzz/campaign.sh does). An input that breaks a rule is saved in
# the build folder as failure-TARGET-* (a new run of the target removes the
# old ones); once fixed, add it to fuzz/regressions/TARGET/, which the test
# suite replays.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-105}
build=${2:-build-fuzz}
targets=(${AS85_FUZZ_TARGETS:-as85 sim conv_text conv_program loaders debugger playground lsp dap board chips})

# A folder already configured for fuzzing is built as it is: the test
# command's sanitizer build has the targets too, and fuzzing in it spares a
# second build of every library.
if ! grep -q '^AS85_FUZZ:BOOL=ON$' "$build/CMakeCache.txt" 2>/dev/null; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DAS85_WERROR=ON -DAS85_SANITIZE=address,undefined -DAS85_FUZZ=ON -DAS85_TESTS=OFF >/dev/null
fi
tools=(as85 as85lst)
# The board target's seeds are the built-in boards' own texts.
[[ " ${targets[*]} " == *" board "* ]] && tools+=(as85sim)
cmake --build "$build" --target "${tools[@]}" "${targets[@]/%/_fuzz}"

work=$(mktemp -d)
keep=${AS85_FUZZ_CORPUS:-$work/corpus}
# The targets write their scratch files under TMPDIR; a memory file system
# makes every run cheaper where there is one.
scratch=$work/scratch
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch=$(mktemp -d /dev/shm/as85-fuzz.XXXXXX); fi
mkdir -p "$scratch"
trap 'rm -rf "$work" "$scratch"' EXIT

# Seeds made from the project's own programs: a header byte (the loader or
# dialect an input is for) before a file, where a target wants one.
seeds=$work/seeds
mkdir -p "$seeds"/{as85,sim,conv_text,loaders}
for source in examples/*.asm tests/golden/cases/*/*.ASM; do
  [ -f "$source" ] || continue
  name=$(echo "$source" | tr '/' '_')
  cp "$source" "$seeds/as85/$name"
  cp "$source" "$scratch/P.ASM"
  (cd "$scratch" && "$OLDPWD/$build/as85" P.ASM >/dev/null 2>&1) || true
  [ -f "$scratch/P.LST" ] || continue
  { printf '\0\0\0'; cat "$scratch/P.LST"; } > "$seeds/loaders/$name.lst"
  if "$build/as85lst" ihex "$scratch/P.LST" -o "$scratch/P.IHX" >/dev/null 2>&1; then
    { printf '\1\0\0'; cat "$scratch/P.IHX"; } > "$seeds/loaders/$name.ihx"
  fi
  if "$build/as85lst" bin "$scratch/P.LST" -o "$scratch/P.BIN" >/dev/null 2>&1; then
    { printf '\3\0\0'; cat "$scratch/P.BIN"; } > "$seeds/loaders/$name.com"
    { printf '\0\0\0\0\0\0'; cat "$scratch/P.BIN"; } > "$seeds/sim/$name"
  fi
  rm -f "$scratch"/P.*
done
{ printf '\0'; cat tests/as85conv/programs/intel.a80; } > "$seeds/conv_text/intel"
{ printf '\1'; cat tests/as85conv/programs/cpm.asm; } > "$seeds/conv_text/cpm"
{ printf '\2'; cat tests/as85conv/programs/m80.mac; } > "$seeds/conv_text/m80"
# Each built-in board as it is, and with --tty, three keys, "AB" and Enter
# typed, and a loop that reads and writes ports and 1800H/1900H with
# interrupts on (LXI SP,2100H; IN 19H; OUT 18H; INR A; STA 1800H;
# LDA 1900H; EI; JMP 0003H).
if [ -x "$build/as85sim" ]; then
  mkdir -p "$seeds/board"
  for board in sdk85 minimax85 lab; do
    "$build/as85sim" --show-board "$board" > "$seeds/board/$board"
    { cat "$seeds/board/$board"
      printf '\0\047\005AB\r\0\0\0\0\061\000\041\333\031\323\030\074\062\000\030\072\000\031\373\303\003\000'
    } > "$seeds/board/$board.run"
  done
fi

share=$(( seconds / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1
status=0
report=$work/report
printf '%-13s %12s %8s %8s %7s  %s\n' target executions edges features corpus found > "$report"
for target in "${targets[@]}"; do
  corpus=$keep/$target
  mkdir -p "$corpus"
  folders=("$corpus")
  for folder in "fuzz/corpus/$target" "fuzz/regressions/$target" "$seeds/$target"; do
    [ -d "$folder" ] && folders+=("$folder")
  done
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=(-dict="fuzz/$target.dict")
  log=$work/$target.log
  rm -f "$build"/failure-"$target"-*
  echo "== $target: $share seconds"
  TMPDIR=$scratch "$build/fuzz/${target}_fuzz" "${dict[@]}" -max_total_time="$share" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/failure-$target-" \
    "${folders[@]}" > "$log" 2>&1 || status=1
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  cov=$(echo "$last" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
  ft=$(echo "$last" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
  found=$(find "$build" -maxdepth 1 -name "failure-$target-*" | wc -l)
  printf '%-13s %12s %8s %8s %7s  %s\n' "$target" "${runs:-?}" "${cov:-?}" "${ft:-?}" \
    "$(ls "$corpus" | wc -l)" "$found" >> "$report"
  if grep -q -E 'ERROR|rule broken|invariant broken' "$log"; then
    grep -E -m5 -A8 'ERROR|rule broken|invariant broken' "$log" >&2
  fi
done
cat "$report"
if [ "$status" -ne 0 ]; then
  echo "fuzzing found a failing input: $(find "$build" -maxdepth 1 -name 'failure-*' | tr '\n' ' ')" >&2
fi
exit "$status"
