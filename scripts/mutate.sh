#!/usr/bin/env bash
# Mutation check of the fast paths: for each mutation in scripts/mutations.txt
# (one line of the product changed), build a copy of the tree with it and
# run every test. A mutation the tests let through is a line no test guards.
#
#   bash scripts/mutate.sh [PATTERN]   only the mutations whose name matches
#
# Each line of mutations.txt: name | file | text | replacement, split at " | ";
# text must occur exactly once in file. The tree is copied once, as it is
# when the script starts, into build-mutate/ with its build, so the working
# tree is never changed and may change meanwhile. Ends with a table:
# killed (a test failed), survived, or no-build (the mutation does not compile,
# which says nothing about the tests).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
pattern=${1:-}
work="$root/build-mutate"
base="$work/base"
tree="$work/tree"
build="$work/build"
results="$work/results.txt"
rm -rf "$base"
mkdir -p "$base"
: > "$results"
git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - | tar -xf - -C "$base"

# The copy back as the script found the tree. Only files whose content
# differs are written, with a new time stamp, so that the build redoes
# exactly what the last mutation touched.
sync_tree() {
    mkdir -p "$tree"
    rsync -r --checksum --delete "$base"/ "$tree"/
}

sync_tree
cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAS85_TESTS=ON >/dev/null
cmake --build "$build" >/dev/null
ctest --test-dir "$build" -j "$(nproc)" >/dev/null || { echo "the unmutated tree fails its tests" >&2; exit 1; }

while IFS= read -r line; do
    case "$line" in ''|'#'*) continue ;; esac
    name=${line%% | *}
    [ -n "$pattern" ] && [[ "$name" != *$pattern* ]] && continue
    sync_tree
    if ! python3 - "$tree" "$line" <<'PY'
import sys
tree, line = sys.argv[1], sys.argv[2]
name, path, text, replacement = line.split(' | ', 3)
full = f'{tree}/{path}'
source = open(full).read()
if source.count(text) != 1:
    sys.exit(f'{name}: the text occurs {source.count(text)} times in {path}')
open(full, 'w').write(source.replace(text, replacement))
PY
    then
        echo "stale     $name" | tee -a "$results"
        continue
    fi
    if ! cmake --build "$build" >/dev/null 2>&1; then
        echo "no-build  $name" | tee -a "$results"
    elif ctest --test-dir "$build" -j "$(nproc)" --stop-on-failure >"$work/last.txt" 2>&1; then
        echo "SURVIVED  $name" | tee -a "$results"
    else
        failed=$(grep -m1 -E '\*\*\*(Failed|Exception)|SEGFAULT|Subprocess aborted' "$work/last.txt" |
            sed -E 's/.*Test +#[0-9]+: ([^ ]+).*/\1/' || true)
        echo "killed    $name   (first failure: $failed)" | tee -a "$results"
    fi
done < "$base/scripts/mutations.txt"

# Leave the copy as the tree is, so that the next run starts from a clean build.
sync_tree
echo
grep -c '^killed' "$results" | xargs printf 'killed: %s\n' || true
grep -c '^SURVIVED' "$results" | xargs printf 'survived: %s\n' || true
