#!/usr/bin/env bash
# The playground's tests in headless Chromium: builds the WebAssembly module
# and the site (web/build.sh), installs the test driver from its lock file
# (puppeteer-core, no browser download: Debian's chromium is used), and runs
# tests/web against the native programs of a build folder.
# Usage: bash scripts/web-test.sh [NATIVE_BUILD [WEB_BUILD]]
# (defaults build-test and build-test-web). The screenshot the tests take is
# left at WEB_BUILD/playground.png.
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build-test}
web=${2:-build-test-web}

for tool in em++ node npm chromium; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (Debian: emscripten chromium; .ci/run installs them)"
    exit 77
  fi
done

bash web/build.sh "$web" "$native"
# The tests drive Debian's Chromium: no browser of the package's own.
PUPPETEER_SKIP_DOWNLOAD=1 bash scripts/npm-ci.sh tests/web
AS85_SITE="$PWD/$web/site" AS85_BIN="$PWD/$native" AS85_ARTIFACTS="$PWD/$web" \
  node --test tests/web/assembler.test.mjs tests/web/debugger.test.mjs tests/web/editor.test.mjs tests/web/page.test.mjs \
    tests/web/board.test.mjs
