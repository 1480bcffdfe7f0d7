#!/usr/bin/env bash
# Sets up what is missing, builds, and plays the demo. Without a display (no DISPLAY), it
# renders the whole demo to a video with the music instead, and says where it is.
# Only what the demo needs: the program, its content and the tools; no tests or benchmarks.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBRUM_TESTS=OFF -DBRUM_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)"
cd build
if [[ -z "${DISPLAY:-}" ]]; then
  video="$PWD/brumtolin.mp4"
  echo "run.sh: no display here; rendering the whole demo to $video" >&2
  ./capture --video "$video"
  echo "run.sh: the demo is in $video" >&2
  exit 0
fi
exec ./brumtolin
