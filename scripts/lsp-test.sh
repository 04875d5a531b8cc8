#!/usr/bin/env bash
# The language server with real clients: installs the protocol suite's
# packages from its lock file, then runs tests/lsp with node --test, the
# suite over stdio with vscode-jsonrpc and Neovim headless with its built-in
# client, on the as85lsp of the native build.
# Usage: bash scripts/lsp-test.sh [NATIVE_BUILD]   (default build-test)
set -euo pipefail
cd "$(dirname "$0")/.."
native=$(realpath -m "${1:-build-test}")

for tool in node npm nvim; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (Debian: nodejs npm neovim; .ci/run installs them)"
    exit 77
  fi
done
[ -x "$native/as85lsp" ] || { echo "no as85lsp in $native: build it first"; exit 1; }

bash scripts/npm-ci.sh tests/lsp
AS85_BIN="$native" node --test tests/lsp/
