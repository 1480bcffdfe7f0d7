#!/usr/bin/env bash
# The installed layout: `cmake --install` into a scratch prefix gives bin/brumtolin and
# bin/brumtolin-<tool> only, the data in share/brumtolin, and the installed tools find that data
# from an unrelated folder.
#   run.sh BUILD_DIR
set -uo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
prefix=$(mktemp -d /tmp/brumprefix.XXXXXX)
elsewhere=$(mktemp -d /tmp/brumelsewhere.XXXXXX)
trap 'rm -rf "$prefix" "$elsewhere"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
bins=$(cd "$prefix/bin" && ls | sort | tr '\n' ' ')
[[ "$bins" == "brumtolin brumtolin-capture brumtolin-datpack brumtolin-live brumtolin-scene3d " ]] ||
  fail "bin/ holds: $bins"
for f in brumtolin.dat brumtolin.plg brumtolin.mp3; do
  [[ -f "$prefix/share/brumtolin/$f" ]] || fail "share/brumtolin/$f is missing"
done
out=$(cd "$elsewhere" && "$prefix/bin/brumtolin-live" --check 2>&1) || fail "brumtolin-live --check: $out"
grep -q "^scene17.plg ok$" <<<"$out" || fail "brumtolin-live --check did not find the installed data: $out"
# Through XDG_DATA_DIRS when the program is not beside its share/.
cp "$prefix/bin/brumtolin-live" "$elsewhere/"
out=$(cd "$elsewhere" && XDG_DATA_DIRS="$prefix/share" ./brumtolin-live --check 2>&1) ||
  fail "XDG_DATA_DIRS: $out"
grep -q "^scene02.plg ok$" <<<"$out" || fail "XDG_DATA_DIRS was not searched: $out"
echo "install: ok" >&2
