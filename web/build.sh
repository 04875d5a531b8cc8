#!/usr/bin/env bash
# Builds the playground: the WebAssembly module (the assembler, its companion
# and the simulator, through emscripten) and the site folder that holds it
# beside the page and the example programs. Usage:
#   bash web/build.sh [FOLDER [NATIVE_BUILD]]
# (defaults build-web and build); the site is FOLDER/site. The module's sdk85
# board carries our monitor, which the as85 and as85lst of NATIVE_BUILD
# assemble (the module's own cannot run here): they are built there first,
# and NATIVE_BUILD is configured when it holds no build yet.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-web}
native=$(realpath -m "${2:-build}")

if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAS85_TESTS=OFF >/dev/null
fi
cmake --build "$native" --target as85 as85lst

# em++'s JavaScript optimizer needs Debian's acorn, which the PATH's Node does
# not look for by itself.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# WebAssembly's own exceptions: emscripten's default, exceptions in
# JavaScript, routes every call that may throw through JavaScript and made
# an assembly take twice as long, which the editor feels as it checks the
# source while you type. A folder configured the old way, or with another
# native build, is configured again.
if ! grep -qs 'CMAKE_CXX_FLAGS:STRING=-fwasm-exceptions$' "$build/CMakeCache.txt" ||
   ! grep -qsx "AS85_HOST_BUILD:PATH=$native" "$build/CMakeCache.txt"; then
  emcmake cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DAS85_TESTS=OFF -DAS85_WERROR=ON \
    -DCMAKE_CXX_FLAGS=-fwasm-exceptions -DCMAKE_EXE_LINKER_FLAGS=-fwasm-exceptions \
    -DAS85_HOST_BUILD="$native" >/dev/null
fi
cmake --build "$build" --target playground

site=$build/site
rm -rf "$site"
mkdir -p "$site/examples"
cp -r web/index.html web/style.css web/sw.js web/js "$site/"
cp "$build"/src/playground/as85.mjs "$build"/src/playground/as85.wasm "$site/"
# The editor's packages, installed from their lock file (again only when it
# changed), bundled into one module of the site.
bash scripts/npm-ci.sh web
# The highlighting runs the editors' grammars of the dialects, made
# from the assembler's and the converter's own tables, with their tokenizer.
grammar=$(mktemp -d)
node editors/vscode/grammar/build.mjs "$grammar"
(printf 'export default {\n"as85": '; cat "$grammar/as85.tmLanguage.json"
 printf ',\n"as85-intel": '; cat "$grammar/as85-intel.tmLanguage.json"
 printf ',\n"as85-as": '; cat "$grammar/as85-as.tmLanguage.json"; printf '};\n') >"$site/js/grammars.js"
rm -rf "$grammar"
cp editors/vscode/grammar/highlight.mjs "$site/js/"
web/node_modules/.bin/esbuild web/bundle/codemirror.js --bundle --format=esm --minify --log-level=warning \
  --outfile="$site/js/codemirror.js"
# The examples menu lists every example in the order of their names.
names=()
for example in examples/*.asm; do
  cp "$example" "$site/examples/"
  names+=("\"$(basename "$example")\"")
done
(IFS=,; printf '[%s]\n' "${names[*]}") >"$site/examples/index.json"
# What the page's service worker caches for use offline.
(cd "$site" && find . -type f ! -name files.json | sed 's|^\./||' | sort |
  sed 's/.*/"&"/' | paste -sd, | sed 's/.*/[&]/') >"$site/files.json"
echo "site: $site"
