#!/usr/bin/env bash
# Sets up what is missing, builds, and plays the demo.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)"
if [[ -z "${DISPLAY:-}" ]]; then
  echo "run.sh: no X display (DISPLAY is not set); the demo needs a desktop to play." >&2
  exit 1
fi
cd build
exec ./brumtolin
