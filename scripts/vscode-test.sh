#!/usr/bin/env bash
# The VS Code extension (editors/vscode): installs its build tools from the
# lock file, writes the grammars from the assembler's and the converter's
# tables and bundles the extension with its language client (npm run
# build), packages the .vsix with vsce into the build folder, and runs
# tests/vscode against the grammars, the .vsix and the native programs.
# Usage: bash scripts/vscode-test.sh [NATIVE_BUILD]   (default build-test)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
native=${1:-build-test}

bash scripts/npm-ci.sh editors/vscode
vsix=$root/$native/as85-vscode.vsix
(
  cd editors/vscode
  npm run --silent build
  # No repository or licence to name: the extension ships inside the project.
  npx --no-install vsce package --no-dependencies --skip-license --allow-missing-repository \
    --no-rewrite-relative-links --out "$vsix"
)
AS85_BIN="$root/$native" AS85_VSIX="$vsix" node --test tests/vscode/
