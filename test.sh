#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: the optimised build, the browser build
# in Chromium, the build with AddressSanitizer and UndefinedBehaviorSanitizer, and short
# bounded runs of the fuzzers.
# BRUM_TEST_FAST=1 runs the optimised build's tests only.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh test

jobs=$(nproc)
export SDL_AUDIODRIVER=dummy BRUMTOLIN_DIALOGS=0 BRUMTOLIN_FULLSCREEN=0
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Tests that open a window need an X display: start a virtual one when there is none.
run_ctest() {
  local dir=$1
  if [[ -n "${DISPLAY:-}" ]]; then
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
  else
    xvfb-run -a -s "-screen 0 1024x768x24" ctest --test-dir "$dir" --output-on-failure -j "$jobs"
  fi
}

echo "== optimised build" >&2
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBRUM_TESTS=ON -DBRUM_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
run_ctest build
[[ "${BRUM_TEST_FAST:-0}" == 1 ]] && exit 0

echo "== browser build and test" >&2
tests/web/run.sh

# Built without the display library, so the suite also shows that the engine, the program and
# the tools need nothing of it (the optimised build tests its backend).
echo "== sanitizer build, without Allegro" >&2
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRUM_SANITIZE=ON -DBRUM_ALLEGRO=OFF >/dev/null
cmake --build build-asan -j "$jobs"
run_ctest build-asan

# The live editor's threads (the builder, the audio callback, the file watch) under the burst of
# damaged saves, seeks and keys, built with ThreadSanitizer: only live, with the content files of
# the optimised build. The first report ends the run; tests/tsan.supp holds the outside
# libraries' own reports, each with its reason.
echo "== thread sanitizer build of live, burst run" >&2
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRUM_TSAN=ON -DBRUM_ALLEGRO=OFF -DBRUM_TESTS=OFF \
  -DBRUM_BENCH=OFF -DBRUM_CONTENT=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target live
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp" BRUM_E2E_CONTENT=build BRUM_E2E_SLOW=1 \
  xvfb-run -a -s "-screen 0 1024x768x24" tests/e2e/run.sh build-tsan burst

if compgen -G "fuzz/*_fuzz.cpp" >/dev/null; then
  echo "== fuzz targets" >&2
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRUM_FUZZ=ON -DBRUM_ALLEGRO=OFF >/dev/null
  cmake --build build-fuzz -j "$jobs"
  ctest --test-dir build-fuzz --output-on-failure
fi
