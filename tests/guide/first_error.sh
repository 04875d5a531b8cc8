#!/usr/bin/env bash
# Takes the faulty program of the guide's "Your first error", assembles it,
# and compares the console and `as85lst diag` with what the guide shows
# right after it. The expected text is the guide's own, written by hand.
#
#   first_error.sh AS85 AS85LST GUIDE WORK_FOLDER
set -euo pipefail
as85=$(realpath "$1") as85lst=$(realpath "$2") guide=$3 work=$4

# The lines of the first ``` block after the first line containing $1.
block_after() {
    awk -v marker="$1" '
        !seen && index($0, marker) { seen = 1; next }
        seen == 1 && /^```/ { seen = 2; next }
        seen == 2 && /^```/ { exit }
        seen == 2 { print }' "$guide"
}

section=$(awk '/^### Your first error/ { on = 1; next } on && /^#/ { exit } on { print }' "$guide")
[ -n "$section" ] || { echo "the guide has no section 'Your first error'" >&2; exit 1; }
guide_section=$(mktemp)
trap 'rm -f "$guide_section"' EXIT
printf '%s\n' "$section" >"$guide_section"
guide=$guide_section

rm -rf "$work" && mkdir -p "$work"
block_after 'with two slips' >"$work/blink.asm"
[ -s "$work/blink.asm" ] || { echo "no faulty program after 'with two slips'" >&2; exit 1; }

status=0
(cd "$work" && "$as85" blink.asm) | tr -d '\r' >"$work/console" || status=$?
[ "$status" -eq 0 ] || { echo "as85 exited with status $status" >&2; exit 1; }
if ! diff -u <(block_after 'the console now shows') "$work/console"; then
    echo "the console differs from the guide's (- guide, + as85)" >&2
    exit 1
fi

status=0
(cd "$work" && "$as85lst" diag blink.LST blink.asm) >"$work/diag" || status=$?
[ "$status" -eq 1 ] || { echo "as85lst diag exited with status $status, not 1 (errors found)" >&2; exit 1; }
if ! diff -u <(block_after 'build/as85lst diag blink.LST blink.asm') "$work/diag"; then
    echo "as85lst diag differs from the guide's (- guide, + as85lst)" >&2
    exit 1
fi

# The guide says what the faulty MVI becomes.
grep -q '^U 2000 3E 00 ' "$work/blink.LST" || {
    echo "the listing does not show 'U 2000 3E 00' for MVI A,FFH:" >&2
    cat "$work/blink.LST" >&2
    exit 1
}
echo "the guide's first error: console, diagnostics and listing as shown"
