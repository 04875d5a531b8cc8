#!/usr/bin/env bash
# Installs a folder's npm packages from its lock file, for the stages that
# run Node.js tests. npm ci reinstalls from scratch, so it runs only when
# the lock file changed since the last install. Exits 77 (the stage is
# skipped) when Node.js or npm is missing.
# Usage: bash scripts/npm-ci.sh FOLDER
set -euo pipefail
folder=$1

for tool in node npm; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (Debian: nodejs npm; .ci/run installs them)"
    exit 77
  fi
done

stamp=$folder/node_modules/.installed-lock.json
if ! cmp -s "$folder/package-lock.json" "$stamp"; then
  (cd "$folder" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$folder/package-lock.json" "$stamp"
fi
