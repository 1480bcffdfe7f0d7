#!/usr/bin/env bash
# The Debian package: `cpack -G DEB` in the build folder makes a .deb whose dependencies were
# worked out from the programs' libraries, holding the programs, data, desktop files, manual
# pages and the HTML manual under /usr; unpacked, its programs run and find their data.
#   run.sh BUILD_DIR
set -uo pipefail
build=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
work=$(mktemp -d /tmp/brumpackage.XXXXXX)
trap 'rm -rf "$work"' EXIT
(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || fail "cpack: $(tail -5 "$work/cpack.log")"
deb=$(ls "$work"/out/*.deb 2>/dev/null | head -n 1)
[[ -n "$deb" ]] || fail "no .deb made: $(tail -5 "$work/cpack.log")"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libsdl2 libmpg123 libc6 libx11; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/brumtolin ./usr/bin/brumtolin-live ./usr/bin/brumtolin-capture ./usr/share/brumtolin/brumtolin.dat \
  ./usr/share/brumtolin/brumtolin.plg ./usr/share/brumtolin/brumtolin.mp3 \
  ./usr/share/applications/org.brumtolin.Brumtolin.desktop ./usr/share/metainfo/org.brumtolin.Brumtolin.metainfo.xml \
  ./usr/share/icons/hicolor/256x256/apps/org.brumtolin.Brumtolin.png ./usr/share/man/man6/brumtolin.6.gz \
  ./usr/share/doc/brumtolin/html/index.html ./usr/share/doc/brumtolin/html/search/search_index.json \
  ./usr/share/brumtolin/editors/vscode/syntaxes/brumtolin.tmLanguage.json; do
  grep -qxF "$f" <<<"$contents" || fail "the package lacks $f"
done
grep -q "^./usr/bin/live$\|^./usr/bin/capture$" <<<"$contents" && fail "a generic name in /usr/bin"
# Unpacked, from an unrelated folder: the editor's check finds the data beside the programs, and
# the program renders frames through capture.
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"
mkdir -p "$work/elsewhere"
out=$(cd "$work/elsewhere" && "$work/root/usr/bin/brumtolin-live" --check 2>&1) || fail "brumtolin-live --check: $out"
grep -q "^scene17.plg ok$" <<<"$out" || fail "brumtolin-live --check: $out"
out=$(cd "$work/elsewhere" && "$work/root/usr/bin/brumtolin-capture" --out "$work/frames" --scene 3 --seconds 0.1 2>&1) ||
  fail "brumtolin-capture: $out"
[[ -f "$work/frames/frame000005.png" ]] || fail "brumtolin-capture wrote no frames: $out"
out=$("$work/root/usr/bin/brumtolin" --version) || fail "brumtolin --version"
echo "package: ok ($(basename "$deb"), $(du -k "$deb" | cut -f1) KiB; Depends: $depends)" >&2
