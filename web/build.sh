#!/usr/bin/env bash
# Builds the browser version into build-web/: the page (index.html, share.js, page.js, touch.js,
# offline.js), its edit mode (editor.js, bundled from web/editor/ with CodeMirror by esbuild,
# both from npm at the versions of web/editor/package-lock.json, and editor.css), the program as brumtolin.js and brumtolin.wasm, the three data files from the
# native build's content (made first when missing) and its HTML manual in manual/, the web
# app's manifest with our icon, the title picture as the start page's poster, and the service
# worker that keeps all of it for offline visits, stamped with this build. Needs Debian's
# emscripten, mkdocs and python3 with PIL.
set -euo pipefail
cd "$(dirname "$0")/.."
# Debian's emscripten runs its optimizer with the system Node, which finds its modules here.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
icons=build/icons/hicolor
if [[ ! -f build/brumtolin.dat || ! -f build/brumtolin.plg || ! -f build/brumtolin.mp3 ||
      ! -f $icons/256x256/apps/org.brumtolin.Brumtolin.png || ! -x build/datpack ]]; then
  [[ -f build/CMakeCache.txt ]] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBRUM_TESTS=OFF -DBRUM_BENCH=OFF >/dev/null
  cmake --build build -j "$(nproc)" --target content datpack
fi
# The manual follows docs/ as it is now (a few seconds when a page changed, none otherwise).
cmake --build build --target manual
emcmake cmake -S . -B build-web/cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-web/cmake -j "$(nproc)"
cp web/index.html web/share.js web/page.js web/touch.js web/offline.js web/manifest.webmanifest \
   build-web/cmake/brumtolin.js build-web/cmake/brumtolin.wasm build-web/
cp build/brumtolin.dat build/brumtolin.plg build/brumtolin.mp3 build-web/
# The edit mode: one minified bundle, ES2020 for the browsers that have CompressionStream.
[[ -d web/editor/node_modules ]] || (cd web/editor && npm ci --no-audit --no-fund --silent)
web/editor/node_modules/.bin/esbuild web/editor/main.js --bundle --minify --format=iife \
  --target=es2020 --log-level=warning --outfile=build-web/editor.js
cp web/editor/editor.css build-web/
# The scene makers' manual, linked from the page as manual/.
rm -rf build-web/manual
cp -r build/manual build-web/manual

python=/usr/bin/python3
[[ -x $python ]] || python=python3
# The poster: the title picture (01/brumtol.png through its palette 01/brumtol.pal).
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
build/datpack view build/brumtolin.dat 01/brumtol.png "$tmp/title.ppm" --pal 01/brumtol.pal
# The icons: the theme's 32 and 256 pixel ones; 180 (Apple's home screen), 192 and 512 (the
# manifest) reduced or enlarged from the 256.
rm -rf build-web/icons
mkdir -p build-web/icons
"$python" - "$tmp/title.ppm" "$icons" build-web <<'PY'
import shutil, sys
from PIL import Image
title, icons, out = sys.argv[1:]
Image.open(title).convert('RGB').save(out + '/poster.png', optimize=True)
name = 'apps/org.brumtolin.Brumtolin.png'
shutil.copyfile(f'{icons}/32x32/{name}', out + '/icons/icon-32.png')
big = Image.open(f'{icons}/256x256/{name}').convert('RGBA')
for n in (180, 192, 512):
    big.resize((n, n), Image.LANCZOS).save(f'{out}/icons/icon-{n}.png', optimize=True)
PY

# The service worker, named after this build: a hash of every file it keeps (its list FILES,
# each of which must be here: one missing would fail its install, and every file of the
# manual but its sitemaps, which only search engines read, written into its list MANUAL) and
# of itself.
files=$(sed -n "/^const FILES = \[/,/^\];/p" web/sw.js | grep -o "'[^']*'" | tr -d "'" | grep -vx '\./')
for f in $files; do
  [[ -f build-web/$f ]] || { echo "web/build.sh: sw.js keeps $f, which the build did not make" >&2; exit 1; }
done
manual=$(cd build-web && find manual -type f ! -name 'sitemap.xml*' | LC_ALL=C sort)
stamp=$( (cd build-web && sha256sum $files $manual) | cat - web/sw.js | sha256sum | cut -c1-16)
"$python" - "$stamp" web/sw.js build-web/sw.js $manual <<'PY'
import sys
stamp, source, out, *manual = sys.argv[1:]
text = open(source).read()
for old, new in (("const BUILD = 'dev';", "const BUILD = '%s';" % stamp),
                 ("const MANUAL = [];", "const MANUAL = [\n%s\n];" % "\n".join("  '%s'," % f for f in manual))):
    if text.count(old) != 1:
        sys.exit("web/build.sh: sw.js has no line " + old)
    text = text.replace(old, new)
open(out, "w").write(text)
PY
grep -q "^const BUILD = '$stamp';" build-web/sw.js
echo "web/build.sh: the browser version is in build-web/ (web/serve.sh serves it; build $stamp)" >&2
