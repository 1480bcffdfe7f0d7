#!/usr/bin/env bash
# Builds the browser version, serves it and a copy without the music on 127.0.0.1, and runs
# browser_test.js in Debian's Chromium (puppeteer-core from npm, installed here once).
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
node browser_test.js "http://127.0.0.1:$port/" "http://127.0.0.1:$((port + 1))/" "http://127.0.0.1:$((port + 2))/" \
  "$root/build-web/shots"
