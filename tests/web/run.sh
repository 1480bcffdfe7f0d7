#!/usr/bin/env bash
# Builds the browser version, serves it and a copy without the music on 127.0.0.1, and runs
# browser_test.js, still_test.js, offline_test.js, touch_test.js and editor_test.js in Debian's Chromium
# (puppeteer-core from npm, installed here once); still_test.js compares the page's stills with
# frames of the native capture tool (build/capture). editor_units_test.mjs checks the edit
# mode's tokenizer and Markdown renderer in node.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
"$root/web/build.sh"
cd "$here"
[[ -d node_modules/puppeteer-core ]] || npm install --no-audit --no-fund --silent >/dev/null
work=$(mktemp -d /tmp/brumweb.XXXXXX)
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
cp -r "$root/build-web/." "$work/full"; rm -rf "$work/full/cmake"
cp -r "$work/full" "$work/nomusic"; rm "$work/nomusic/brumtolin.mp3"
cp -r "$work/full" "$work/broken"; sed -i 's/screen(/scren(/' "$work/broken/brumtolin.plg"
mkdir -p "$root/build-web/shots"
port=$((20000 + RANDOM % 20000))
python3 -m http.server --bind 127.0.0.1 "$port" --directory "$work/full" >/dev/null 2>&1 & pids+=($!)
python3 -m http.server --bind 127.0.0.1 "$((port + 1))" --directory "$work/nomusic" >/dev/null 2>&1 & pids+=($!)
python3 -m http.server --bind 127.0.0.1 "$((port + 2))" --directory "$work/broken" >/dev/null 2>&1 & pids+=($!)
for p in "$port" "$((port + 1))" "$((port + 2))"; do
  for _ in $(seq 1 50); do curl -sf "http://127.0.0.1:$p/index.html" >/dev/null && break; sleep 0.1; done
done
status=0
node browser_test.js "http://127.0.0.1:$port/" "http://127.0.0.1:$((port + 1))/" "http://127.0.0.1:$((port + 2))/" \
  "$root/build-web/shots" || status=1
# The stills against the native capture tool's first frame from the same times: the title
# revealed and faded, the 3D intro (22, 24.5), the plasma's negative flash on the first beat of
# a bar (29.785: the music table read at the frame's music position), the zoom tunnel's feedback
# (47.25) and its fade out at the switch to the next scene (47.32), the fire's feedback (66).
stills=()
mkdir -p "$work/native"
for t in 5 16 22 24.5 29.785 47.25 47.32 66; do
  "$root/build/capture" --dir "$root/build" --out "$work/native/$t" --fps 60 --from "$t" \
    --to "$(awk "BEGIN { print $t + 0.02 }")" 2>"$work/capture.log" || { cat "$work/capture.log" >&2; exit 1; }
  stills+=("$t=$work/native/$t/frame000000.png")
done
node still_test.js "http://127.0.0.1:$port/" "$root/build-web/brumtolin.wasm" "${stills[@]}" || status=1
# Installed and offline: the service worker's cache plays the demo with the network gone.
node offline_test.js "$work/full" || status=1
# Phones and tablets: the touch buttons, and full screen without the Fullscreen API.
node touch_test.js "http://127.0.0.1:$port/" || status=1
# The edit mode (?edit) against a fake engine, and links that carry a script.
node --test editor_units_test.mjs || status=1
node editor_test.js "http://127.0.0.1:$port/" || status=1
node editor_engine_test.js "http://127.0.0.1:$port/" "$root/build/capture" "$root/build" || status=1
exit $status
