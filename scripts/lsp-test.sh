#!/usr/bin/env bash
# The language server with real clients: installs the protocol suite's
# packages from its lock file, then runs tests/lsp with node --test, the
# suite over stdio with vscode-jsonrpc, Neovim headless with its built-in
# client and Emacs in batch mode with eglot, on the as85lsp of the native
# build.
# Usage: bash scripts/lsp-test.sh [NATIVE_BUILD]   (default build-test)
set -euo pipefail
cd "$(dirname "$0")/.."
native=$(realpath -m "${1:-build-test}")

for tool in node npm nvim emacs; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing (Debian: nodejs npm neovim emacs-nox elpa-eglot; .ci/run installs them)"
    exit 77
  fi
done
if ! emacs --batch --eval "(require 'eglot)" 2>/dev/null; then
  echo "Emacs has no eglot (Debian: elpa-eglot; .ci/run installs it)"
  exit 77
fi
[ -x "$native/as85lsp" ] || { echo "no as85lsp in $native: build it first"; exit 1; }

bash scripts/npm-ci.sh tests/lsp
AS85_BIN="$native" node --test tests/lsp/
