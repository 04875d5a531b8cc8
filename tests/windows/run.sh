#!/usr/bin/env bash
# The Windows build, tested under Wine. Cross-builds every program with
# MinGW-w64, packs the Windows archive, unpacks it, and runs the programs from
# the archive side by side with the Linux build: on every golden case, every
# example and the companion's main paths, the console text, the exit status
# and every file written must be the same bytes on both. Then what only
# Windows has: drive letters, backslashes and a folder with blanks in its name.
#
#   bash tests/windows/run.sh [LINUX_BUILD [WINDOWS_BUILD]]
#
# LINUX_BUILD (default build-test) is built here when it holds no as85 yet.
# Needs mingw-w64 and wine (64-bit); the Wine prefix lives in WINDOWS_BUILD.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
linux_build=$(realpath -m "${1:-build-test}")
win_build=$(realpath -m "${2:-build-test-windows}")

# Status 77 tells the test command that this machine lacks the tools.
for tool in x86_64-w64-mingw32-g++-posix wine wineserver; do
  command -v "$tool" >/dev/null || { echo "no $tool here: install mingw-w64, wine and wine64"; exit 77; }
done

# The programs of the tool set, in both builds and in the archive: the
# assembler, its companion, and the others as they come.
programs=(as85 as85lst)
for program in as85sim as85conv as85lsp; do
  [ ! -d "src/$program" ] || programs+=("$program")
done

# Each note says how long its part took, counted from the note before.
last_note=$SECONDS
note() {
  printf '%s (%d s)\n' "$*" $((SECONDS - last_note))
  last_note=$SECONDS
}
failures=0
fail() {
  printf 'FAIL: %s\n' "$*"
  failures=$((failures + 1))
}

# --- Builds -----------------------------------------------------------------

if [ ! -x "$linux_build/as85" ]; then
  cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAS85_TESTS=OFF >/dev/null
fi
cmake --build "$linux_build" --target "${programs[@]}" >/dev/null

# The Linux as85 assembles the monitor that the Windows as85sim carries.
cmake -S . -B "$win_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DAS85_WERROR=ON -DAS85_TESTS=OFF -DAS85_HOST_BUILD="$linux_build" >/dev/null
cmake --build "$win_build" --target "${programs[@]}" >/dev/null

note "Both builds ready"

# --- The archive ------------------------------------------------------------

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$win_build/CMakeCache.txt")
archive=as85-$version-win64
rm -f "$win_build"/as85-*-win64.zip
(cd "$win_build" && cpack -G ZIP >/dev/null)
[ -f "$win_build/$archive.zip" ] || { echo "FAIL: cpack wrote no $archive.zip"; exit 1; }

work=$win_build/wine-tests
rm -rf "$work"
mkdir -p "$work"
(cd "$work" && cmake -E tar xf "$win_build/$archive.zip")
unpacked=$work/$archive
[ -d "$unpacked" ] || { echo "FAIL: $archive.zip does not hold the folder $archive"; exit 1; }

# What a user unpacks: the programs, the guide and every example.
for program in "${programs[@]}"; do
  [ -f "$unpacked/$program.exe" ] || fail "$archive.zip lacks $program.exe"
done
[ -f "$unpacked/README.md" ] || fail "$archive.zip lacks the guide README.md"
for chapter in doc/*.md doc/*.png; do
  cmp -s "$chapter" "$unpacked/$chapter" || fail "$archive.zip lacks the guide's $chapter or holds another version"
done
for example in examples/*.asm; do
  cmp -s "$example" "$unpacked/$example" || fail "$archive.zip lacks $example or holds another version"
done

# Static: a bare Windows has the system's DLLs and nothing else, so the C++
# and GCC runtimes must be inside each program.
system_dlls='^(kernel32|msvcrt|ucrtbase|advapi32|user32|shell32|ws2_32|api-ms-win-.*)\.dll$'
for program in "${programs[@]}"; do
  exe=$unpacked/$program.exe
  [ -f "$exe" ] || continue
  x86_64-w64-mingw32-objdump -f "$exe" | grep -q 'file format pei-x86-64' \
    || fail "$program.exe is not a 64-bit Windows program"
  while read -r dll; do
    grep -qiE "$system_dlls" <<<"$dll" || fail "$program.exe needs $dll, which Windows does not have"
  done < <(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
done

# --- Wine -------------------------------------------------------------------

# No display, no network, no prompts: a private prefix, booted once, and a
# server kept up while the cases run so that each program starts in a blink.
export WINEPREFIX=$win_build/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
wineserver -k 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot -i >"$win_build/wineboot.log" 2>&1 || { echo "FAIL: wineboot -i; see $win_build/wineboot.log"; exit 1; }
# wineboot returns while the services it started still set the prefix up
# (seconds of it on a new prefix): the cases start once all of that has
# ended and the server with it.
wineserver -w
wineserver -p
note "Wine prefix ready"
drive_c=$WINEPREFIX/drive_c

# run SIDE FOLDER PROGRAM ARGS...: runs the Linux or the Windows PROGRAM in
# FOLDER, with standard input from the file $feed (or nothing); its standard
# output, standard error and exit status go to FOLDER.stdout, FOLDER.stderr
# and FOLDER.status, beside the folder.
run() {
  local side=$1 folder=$2 program=$3
  shift 3
  local status=0
  if [ "$side" = linux ]; then
    (cd "$folder" && "$linux_build/$program" "$@") \
      >"$folder.stdout" 2>"$folder.stderr" <"${feed:-/dev/null}" || status=$?
  else
    (cd "$folder" && wine "$unpacked/$program.exe" "$@") \
      >"$folder.stdout" 2>"$folder.stderr" <"${feed:-/dev/null}" || status=$?
    # Wine has once, in some thousands of runs, ended a program before its
    # first byte of output, with status 1 and not a word on standard error,
    # while a program of the set that fails always says why. Such a run is
    # repeated once, and said so at the end: a program that really ends that
    # way does so again, and fails the comparison.
    if [ "$status" -ne 0 ] && [ ! -s "$folder.stdout" ] && [ ! -s "$folder.stderr" ]; then
      wine_repeats+=("$(basename "$(dirname "$folder")") (status $status)")
      status=0
      (cd "$folder" && wine "$unpacked/$program.exe" "$@") \
        >"$folder.stdout" 2>"$folder.stderr" <"${feed:-/dev/null}" || status=$?
    fi
  fi
  echo "$status" >"$folder.status"
}
wine_repeats=()

# same CASE: the two sides of CASE left the same console text, status and
# files.
same() {
  local case=$1 what
  for what in stdout stderr status; do
    if ! cmp -s "$case/linux.$what" "$case/windows.$what"; then
      fail "$(basename "$case"): $what differs (Linux, then Windows):"
      od -c "$case/linux.$what" | head -8
      od -c "$case/windows.$what" | head -8
    fi
  done
  if ! diff -r -q "$case/linux" "$case/windows" >"$case/diff"; then
    fail "$(basename "$case"): files differ:"
    cat "$case/diff"
  fi
}

# compare NAME STATUS INPUTS PROGRAM ARGS...: copies the files INPUTS (a
# folder's files, or one file) to both sides, runs PROGRAM with ARGS on each,
# and compares. STATUS is the exit status the run must have, so that a case
# that meant a main path does not end in an error on both sides unnoticed.
compare() {
  local name=$1 status=$2 inputs=$3
  shift 3
  local case=$work/$name side
  for side in linux windows; do
    mkdir -p "$case/$side"
    if [ -d "$inputs" ]; then
      find "$inputs" -maxdepth 1 -type f ! -name args ! -name NOTE.md -exec cp {} "$case/$side/" \;
    else
      cp "$inputs" "$case/$side/"
    fi
    run "$side" "$case/$side" "$@"
  done
  [ "$(cat "$case/linux.status")" = "$status" ] \
    || fail "$name: the Linux build exits with $(cat "$case/linux.status"), not $status"
  same "$case"
}

# --- The assembler: golden cases and examples ----------------------------------

count=0
for folder in tests/golden/cases/*/; do
  folder=${folder%/}
  # Windows drops the '.' at the end of a file name, so that no file PROG.
  # can exist there and `as85 PROG.` reads PROG: a row of the file names
  # below.
  [ "$(basename "$folder")" != file_name_ending_in_dot ] || continue
  args=()
  if [ -f "$folder/args" ]; then
    mapfile -t args <"$folder/args"
  else
    args=("$(cd "$folder" && find . -maxdepth 1 -type f ! -name args ! -name NOTE.md -printf '%f\n')")
  fi
  compare "golden-$(basename "$folder")" "$(cat "$folder/expected/status")" "$folder" as85 "${args[@]}"
  count=$((count + 1))
done
note "as85: $count golden cases compared"

for example in examples/*.asm; do
  compare "example-$(basename "$example" .asm)" 0 "$example" as85 "$(basename "$example")"
done
note "as85: $(ls examples/*.asm | wc -l) examples compared"

# --- The companion ------------------------------------------------------------

# Its inputs are the Linux build's listings of the examples, already shown
# to be the Windows build's as well.
lst_inputs=$work/as85lst-inputs
mkdir -p "$lst_inputs"
cp examples/multiply.asm examples/sections.asm "$work/example-multiply/linux/multiply.LST" \
  "$work/example-sections/linux/sections.LST" "$lst_inputs/"
printf '\tMVI A,100H\r\n\tJMP NOWHERE\r\n\t.END\r\n' >"$lst_inputs/faulty.asm"
(cd "$lst_inputs" && "$linux_build/as85" faulty.asm >/dev/null)

compare as85lst-ihex       0 "$lst_inputs" as85lst ihex multiply.LST
compare as85lst-bin        0 "$lst_inputs" as85lst bin multiply.LST -o image.bin --fill 00 --from 0FF0H
compare as85lst-diag       1 "$lst_inputs" as85lst diag faulty.LST faulty.asm
compare as85lst-diag-clean 0 "$lst_inputs" as85lst diag multiply.LST multiply.asm
compare as85lst-refusal    2 "$lst_inputs" as85lst ihex sections.LST
compare as85lst-missing    2 "$lst_inputs" as85lst bin nothing.LST
compare as85lst-usage      2 "$lst_inputs" as85lst frobnicate multiply.LST
compare as85lst-help       0 "$lst_inputs" as85lst --help
compare as85lst-version    0 "$lst_inputs" as85lst --version
note "as85lst: main paths compared"

# --- The simulator -------------------------------------------------------------

if [[ " ${programs[*]} " == *" as85sim "* ]]; then
  # The companion's inputs: multiply.LST, and faulty.LST that counts errors.
  printf 'step 3\nregs\nbreak SKIP\ncontinue\nnext\nmem RESULT 1028\n\nquit\n' >"$work/debugger-commands"
  compare as85sim-run        0 "$lst_inputs" as85sim multiply.LST
  compare as85sim-trace      0 "$lst_inputs" as85sim --trace --cpu 8080 multiply.LST
  compare as85sim-log        0 "$lst_inputs" as85sim -q --trace --log run.log --dump 1021-1028 multiply.LST
  compare as85sim-expect     1 "$lst_inputs" as85sim -q --expect A=0 --expect 'cycles<=200' multiply.LST
  compare as85sim-runaway    3 "$lst_inputs" as85sim --max-cycles 100 multiply.LST
  compare as85sim-refusal    2 "$lst_inputs" as85sim faulty.LST
  compare as85sim-usage      2 "$lst_inputs" as85sim --cpu z80 multiply.LST
  compare as85sim-help       0 "$lst_inputs" as85sim --help
  compare as85sim-version    0 "$lst_inputs" as85sim --version
  feed=$work/debugger-commands compare as85sim-debugger 0 "$lst_inputs" as85sim -i multiply.LST
  # A CP/M program prints its own CR LF through the BDOS: it must reach the
  # console once, never as CR CR LF.
  if [ -f ../shared/cpu-tests/TST8080.COM ]; then
    compare as85sim-cpm 0 ../shared/cpu-tests/TST8080.COM as85sim --cpu 8080 --cpm --stats TST8080.COM
  fi
  # The sdk85 board boots the monitor built into as85sim.exe: its sign-on,
  # "- 80 85", on the display (a cross build holds it only when a native
  # as85 assembled it).
  compare as85sim-sdk85      0 "$lst_inputs" as85sim --board sdk85
  grep -qx 'display: - 80 85' "$work/as85sim-sdk85/windows.stdout" \
    || fail "as85sim.exe --board sdk85: no sign-on on the display: $(grep display: "$work/as85sim-sdk85/windows.stdout")"
  note "as85sim: main paths compared"
fi

# --- The converter -------------------------------------------------------------

if [[ " ${programs[*]} " == *" as85conv "* ]]; then
  conv_inputs=$work/as85conv-inputs
  mkdir -p "$conv_inputs"
  cp tests/as85conv/programs/intel.a80 "$conv_inputs/"
  printf '\tNOP\r\nM\tMACRO\r\n\tJMP\tNOWHERE\r\n' >"$conv_inputs/refused.a80"
  compare as85conv-intel    0 "$conv_inputs" as85conv intel.a80
  compare as85conv-output   0 "$conv_inputs" as85conv --dialect intel intel.a80 -o converted.s
  compare as85conv-refusal  1 "$conv_inputs" as85conv --keep-going refused.a80
  compare as85conv-missing  2 "$conv_inputs" as85conv nothing.a80
  compare as85conv-usage    2 "$conv_inputs" as85conv --dialect z80 intel.a80
  compare as85conv-help     0 "$conv_inputs" as85conv --help
  compare as85conv-version  0 "$conv_inputs" as85conv --version
  # The public CPU diagnostic, a CP/M source of some size, where present.
  if [ -f ../shared/cpu-tests/TST8080.ASM ]; then
    compare as85conv-diagnostic 0 ../shared/cpu-tests/TST8080.ASM as85conv --dialect cpm TST8080.ASM
  fi
  note "as85conv: main paths compared"
fi

# --- File names only Windows has ----------------------------------------------

# Each row: the current folder (under C:), the argument as typed in cmd.exe,
# the files the run must leave beside the source's copy (paths under C:,
# separated by '|'), and the console's last line; "" there means the
# summary of a clean run. The output names are the source name up to its
# last '.', wherever that stands, so ..\PROG gives ..LST in the current
# folder and WORK.V2\PROG gives WORK.LST.
name_cases=(
  'WORK#C:\WORK\PROG.ASM#WORK/PROG.LST|WORK/PROG.HEX#'
  'WORK#c:\work\prog.asm#WORK/prog.LST|WORK/prog.HEX#'
  'WORK#C:/WORK/PROG.ASM#WORK/PROG.LST|WORK/PROG.HEX#'
  'WORK\SUB#..\PROG#WORK/SUB/..LST|WORK/SUB/..HEX#'
  'WORK#WORK.V2\PROG#WORK/WORK.LST|WORK/WORK.HEX#'
  'WORK#PROG.#WORK/PROG.LST|WORK/PROG.HEX#'
  'MY PROGS#C:\MY PROGS\FIRST TRY.ASM#MY PROGS/FIRST TRY.LST|MY PROGS/FIRST TRY.HEX#'
  'WORK#C:\WORK\NONE.ASM##Open : C:\WORK\NONE.ASM. Dos Error Code 2'
  'WORK#C:\WORK\SUB##Open : C:\WORK\SUB. Dos Error Code 13'
)
# The one source, placed at every path a row names, and its outputs as the
# Linux build writes them.
reference=$work/names-reference
mkdir -p "$reference"
cp examples/multiply.asm "$reference/PROG.ASM"
(cd "$reference" && "$linux_build/as85" PROG.ASM >console)

for row in "${name_cases[@]}"; do
  IFS='#' read -r cwd argument expected last_line <<<"$row"
  rm -rf "${drive_c:?}/WORK" "$drive_c/MY PROGS"
  mkdir -p "$drive_c/WORK/SUB" "$drive_c/WORK/WORK.V2" "$drive_c/MY PROGS"
  for source in WORK/PROG.ASM WORK/PROG WORK/WORK.V2/PROG "MY PROGS/FIRST TRY.ASM"; do
    cp "$reference/PROG.ASM" "$drive_c/$source"
  done
  before=$(cd "$drive_c" && find WORK "MY PROGS" -type f | sort)
  folder=$drive_c/${cwd//\\//}
  status=0
  console=$( (cd "$folder" && wine "$unpacked/as85.exe" "$argument" </dev/null) ) || status=$?
  label="as85 $argument (in C:\\$cwd)"

  if [ -z "$last_line" ]; then
    [ "$status" = 0 ] || fail "$label: exit status $status, not 0"
    [ "$console" = "$(cat "$reference/console")" ] || fail "$label: console differs: $(printf %q "$console")"
  else
    [ "$status" = 162 ] || fail "$label: exit status $status, not 162"
    [ "$(tail -n 1 <<<"$console")" = "$last_line"$'\r' ] \
      || fail "$label: console ends $(tail -n 1 <<<"$console" | od -An -c | tr -s ' '), not '$last_line' CR"
  fi
  made=$(cd "$drive_c" && find WORK "MY PROGS" -type f | sort | comm -13 <(echo "$before") -)
  want=$(tr '|' '\n' <<<"$expected" | sed '/^$/d' | sort)
  [ "$made" = "$want" ] || fail "$label: wrote [${made//$'\n'/, }], not [${want//$'\n'/, }]"
  while IFS= read -r file; do
    [ -n "$file" ] || continue
    case $file in
      *.LST) cmp -s "$drive_c/$file" "$reference/PROG.LST" || fail "$label: C:\\$file differs from the Linux listing" ;;
      *.HEX) cmp -s "$drive_c/$file" "$reference/PROG.HEX" || fail "$label: C:\\$file differs from the Linux hex file" ;;
    esac
  done <<<"$made"
done
note "as85: ${#name_cases[@]} Windows file names checked"

# The companion writes beside the listing, whatever the current folder:
# C:\WORK\PROG.LST gives C:\WORK\PROG.IHX, also when named as ..\PROG.LST.
for row in '#C:\WORK\PROG.LST' 'WORK\SUB#..\PROG.LST'; do
  IFS='#' read -r cwd listing <<<"$row"
  rm -rf "${drive_c:?}/WORK"
  mkdir -p "$drive_c/WORK/SUB"
  cp "$reference/PROG.LST" "$drive_c/WORK/"
  folder=$drive_c/${cwd//\\//}
  status=0
  (cd "$folder" && wine "$unpacked/as85lst.exe" ihex "$listing" </dev/null >/dev/null 2>&1) || status=$?
  label="as85lst ihex $listing (in C:\\$cwd)"
  [ "$status" = 0 ] || fail "$label: exit status $status, not 0"
  cmp -s "$drive_c/WORK/PROG.IHX" "$work/as85lst-ihex/linux/multiply.IHX" \
    || fail "$label: C:\WORK\PROG.IHX is missing or differs from the Linux build's"
done
note "as85lst: Windows file names checked"

# --- The guide's first steps in cmd.exe ----------------------------------------

# The commands of the guide's chapter on Windows, run by cmd.exe as a user
# types them, on the archive unzipped where the guide says.
rm -rf "$drive_c/as85"
mkdir -p "$drive_c/as85"
cp -r "$unpacked" "$drive_c/as85/"
{
  echo '@echo off'
  sed -n '/^```bat$/,/^```$/p' doc/windows.md | sed '1d;$d'
} | sed 's/$/\r/' >"$drive_c/first-steps.bat"
grep -q 'as85 examples' "$drive_c/first-steps.bat" || fail "doc/windows.md: no cmd.exe commands found"
(cd "$drive_c" && wine cmd /c 'C:\first-steps.bat') >"$work/first-steps.stdout" 2>&1 </dev/null || true
# The assembler's console, then the companion's silence and status 0.
cat "$work/example-multiply/linux.stdout" >"$work/first-steps.expected"
printf '0\r\n' >>"$work/first-steps.expected"
cmp -s "$work/first-steps.stdout" "$work/first-steps.expected" \
  || fail "doc/windows.md's cmd.exe commands print $(printf %q "$(cat "$work/first-steps.stdout")")"
installed=$drive_c/as85/$archive/examples
cmp -s "$installed/multiply.LST" "$work/example-multiply/linux/multiply.LST" || fail "doc/windows.md's cmd.exe commands: multiply.LST"
cmp -s "$installed/multiply.HEX" "$work/example-multiply/linux/multiply.HEX" || fail "doc/windows.md's cmd.exe commands: multiply.HEX"
cmp -s "$installed/multiply.IHX" "$work/as85lst-ihex/linux/multiply.IHX" || fail "doc/windows.md's cmd.exe commands: multiply.IHX"
note "doc/windows.md: the cmd.exe commands work"

if [ ${#wine_repeats[@]} -gt 0 ]; then
  echo "Run again, as Wine ended them with no output at all: ${wine_repeats[*]}"
fi
if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed; the cases are in $work"
  exit 1
fi
note "Windows build: the programs in $archive.zip match the Linux build"
