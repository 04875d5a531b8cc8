#!/usr/bin/env bash
# Times the playground's check as you type on a generated program (the
# assembler benchmark's own generator): builds the site, installs the
# browser tests' driver from its lock file, and runs bench/playground.mjs.
# Usage: bash bench/playground.sh [LINES [WEB_BUILD]] (default 10000 and
# build-web).
set -euo pipefail
cd "$(dirname "$0")/.."
lines=${1:-10000}
web=${2:-build-web}

bash web/build.sh "$web" >/dev/null
if [ ! -d tests/web/node_modules/puppeteer-core ]; then
  (cd tests/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/gen.py "$lines" "$work"
node bench/playground.mjs "$web/site" "$work/prog.asm"
