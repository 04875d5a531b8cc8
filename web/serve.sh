#!/usr/bin/env bash
# Builds the playground and serves it on http://localhost:PORT/ (default
# 8085) until stopped with Ctrl+C. Usage: bash web/serve.sh [PORT]
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-8085}
bash web/build.sh build-web
echo "Playground (Ctrl+C stops it):"
exec node web/server.mjs build-web/site "$port"
