#!/usr/bin/env bash
# Runs the commands of the simulator chapter's "Checks for teachers and
# scripts" as a reader types them, in a folder with a copy of the examples:
# each but the last must succeed, and what the last prints and its exit
# status must be what the chapter shows right after them (it says a failed
# expectation gives 1).
#
#   marking.sh BUILD_FOLDER CHAPTER EXAMPLES_FOLDER WORK_FOLDER
set -euo pipefail
build=$(realpath "$1") chapter=$2 examples=$3 work=$4

section=$(awk '/^## Checks for teachers and scripts/ { on = 1; next } on && /^#/ { exit } on { print }' "$chapter")
[ -n "$section" ] || { echo "the chapter has no section 'Checks for teachers and scripts'" >&2; exit 1; }
# The first block indented by four blanks, and the first fenced block after it.
commands=$(printf '%s\n' "$section" | awk '/^    [^ ]/ { seen = 1; print substr($0, 5); next } seen { exit }')
expected=$(printf '%s\n' "$section" | awk '/^    [^ ]/ { seen = 1 } seen && /^```/ { if (inside) exit; inside = 1; next } inside { print }')
[ -n "$commands" ] && [ -n "$expected" ] || { echo "no commands, or no output after them" >&2; exit 1; }

rm -rf "$work" && mkdir -p "$work"
cp -r "$examples" "$work/examples"
ln -s "$build" "$work/build"
(cd "$work" && bash -e -c "$(printf '%s\n' "$commands" | sed '$d')") >"$work/before" 2>&1 ||
    { echo "a command before the last failed:" >&2; cat "$work/before" >&2; exit 1; }
status=0
(cd "$work" && bash -c "$(printf '%s\n' "$commands" | tail -n 1)") >"$work/printed" 2>&1 || status=$?
if ! diff -u <(printf '%s\n' "$expected") "$work/printed"; then
    echo "the commands print other than the chapter shows (- chapter, + programs)" >&2
    exit 1
fi
[ "$status" -eq 1 ] || { echo "the commands ended with status $status, not 1 (an expectation failed)" >&2; exit 1; }
echo "the chapter's marking commands print what it shows"
