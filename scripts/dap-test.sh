#!/usr/bin/env bash
# The debug adapter's tests: as85sim --dap of a build folder driven by the
# debug adapter protocol's own test client, installed from its lock file,
# and compared with the command line's summary of the same programs.
# Usage: bash scripts/dap-test.sh [NATIVE_BUILD]   (default build-test)
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build-test}

bash scripts/npm-ci.sh tests/dap
AS85_BIN="$PWD/$native" node --test tests/dap/
