#!/usr/bin/env bash
# Sets up what is missing, builds, and plays the demo. Without a display (no DISPLAY), it
# renders the whole demo to a video with the music instead, and says where it is.
# Only what the demo needs: the program, its content, the tools and the scene makers' HTML
# manual; no tests or benchmarks.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh run
# A build folder that test.sh made keeps its settings (its tests stay built); only the demo's
# targets are built here.
if [[ -f build/CMakeCache.txt ]]; then
  cmake -S . -B build >/dev/null
else
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBRUM_TESTS=OFF -DBRUM_BENCH=OFF >/dev/null
fi
cmake --build build -j "$(nproc)" --target brumtolin capture live datpack scene3d content manual
cd build
if [[ -z "${DISPLAY:-}" ]]; then
  video="$PWD/brumtolin.mp4"
  echo "run.sh: no display here; rendering the whole demo to $video" >&2
  ./capture --video "$video"
  echo "run.sh: the demo is in $video" >&2
  exit 0
fi
exec ./brumtolin
