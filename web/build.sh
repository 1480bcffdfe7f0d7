#!/usr/bin/env bash
# Builds the browser version into build-web/: index.html and page.js, the program as
# brumtolin.js and brumtolin.wasm, and the three data files from the native build's content
# (made first when missing). Needs Debian's emscripten.
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's emscripten runs its optimizer with the system Node, which finds its modules here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
if [[ ! -f build/brumtolin.dat || ! -f build/brumtolin.plg || ! -f build/brumtolin.mp3 ]]; then
  [[ -f build/CMakeCache.txt ]] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBRUM_TESTS=OFF -DBRUM_BENCH=OFF >/dev/null
  cmake --build build -j "$(nproc)" --target content
fi
emcmake cmake -S . -B build-web/cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web/cmake -j "$(nproc)"
cp web/index.html web/page.js build-web/cmake/brumtolin.js build-web/cmake/brumtolin.wasm build-web/
cp build/brumtolin.dat build/brumtolin.plg build/brumtolin.mp3 build-web/
echo "web/build.sh: the browser version is in build-web/ (web/serve.sh serves it)" >&2
