#!/usr/bin/env bash
# cppcheck over the product's sources; any finding fails. A finding that is
# wrong is suppressed where it stands, with a reason:
#   // cppcheck-suppress <id> -- why
set -euo pipefail
cd "$(dirname "$0")/.."
cppcheck --enable=warning,style,performance,portability --std=c++20 --language=c++ \
  --inline-suppr --suppress=missingIncludeSystem --error-exitcode=1 --quiet \
  -I src src
