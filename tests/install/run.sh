#!/usr/bin/env bash
# The installed layout: `cmake --install` into a scratch prefix gives bin/brumtolin and
# bin/brumtolin-<tool> only, the data in share/brumtolin, the desktop entry, icons, metainfo and
# manual pages (the entry and metainfo accepted by their validators), the HTML manual whole, the
# editors' colours, and the installed tools find that data from an unrelated folder.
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
id=org.brumtolin.Brumtolin
desktop="$prefix/share/applications/$id.desktop" meta="$prefix/share/metainfo/$id.metainfo.xml"
[[ -f "$desktop" ]] || fail "the desktop entry is missing"
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[[ -z "$out" ]] || fail "desktop-file-validate: $out"
[[ -f "$meta" ]] || fail "the metainfo is missing"
out=$(appstreamcli validate --no-net "$meta" 2>&1) || fail "appstreamcli validate: $out"
for n in 16 22 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${n}x${n}/apps/$id.png"
  [[ -f "$icon" ]] || fail "no ${n} px icon"
  [[ "$(identify -format '%wx%h' "$icon")" == "${n}x${n}" ]] || fail "the ${n} px icon is $(identify -format '%wx%h' "$icon")"
done
for page in man6/brumtolin.6 man1/brumtolin-live.1 man1/brumtolin-capture.1 man1/brumtolin-datpack.1 man1/brumtolin-scene3d.1; do
  [[ -f "$prefix/share/man/$page.gz" ]] || fail "no manual page $page"
done
# The HTML manual beside the other documentation, whole as installed: its links and pictures
# are files of the installed copy, its search index is there.
html="$prefix/share/doc/brumtolin/html"
[[ -f "$html/index.html" ]] || fail "share/doc/brumtolin/html/index.html is missing"
out=$("$(dirname "$0")/../manual/check.py" "$html" "$(dirname "$0")/../..") || fail "the installed manual: $out"
# The editors' colours: the Vim files where a runtime path finds them, and the VS Code extension,
# as a folder and as the file `code --install-extension` takes, each with every file its
# package.json names.
editors="$prefix/share/brumtolin/editors"
for f in brumtolin.tmLanguage.json nvim/ftdetect/plg.vim nvim/syntax/plg.vim vscode/package.json brumtolin-plg.vsix; do
  [[ -f "$editors/$f" ]] || fail "share/brumtolin/editors/$f is missing"
done
out=$(python3 -c '
import json, os, sys, zipfile
def lacks(read, has):
    manifest = json.loads(read("package.json"))
    named = [l["configuration"] for l in manifest["contributes"]["languages"]]
    named += [g["path"] for g in manifest["contributes"]["grammars"]]
    return [n for n in named if not has(os.path.normpath(n))]
folder, vsix = sys.argv[1], zipfile.ZipFile(sys.argv[2])
print(" ".join(lacks(lambda n: open(os.path.join(folder, n)).read(), lambda n: os.path.isfile(os.path.join(folder, n)))
               + ["vsix:" + n for n in lacks(lambda n: vsix.read("extension/" + n), lambda n: "extension/" + n in vsix.namelist())]))
' "$editors/vscode" "$editors/brumtolin-plg.vsix") || fail "the VS Code extension cannot be read"
[[ -z "$out" ]] || fail "the VS Code extension lacks what its package.json names: $out"
# The pages say what the programs' --help says, under their installed names.
man -l "$prefix/share/man/man1/brumtolin-live.1.gz" 2>/dev/null | grep -q "brumtolin-live --check" ||
  fail "the brumtolin-live page does not show its usage"
man -l "$prefix/share/man/man6/brumtolin.6.gz" 2>/dev/null | grep -q "BRUMTOLIN_FULLSCREEN" ||
  fail "the brumtolin page does not show the program's settings"
out=$(cd "$elsewhere" && "$prefix/bin/brumtolin-live" --check 2>&1) || fail "brumtolin-live --check: $out"
grep -q "^scene17.plg ok$" <<<"$out" || fail "brumtolin-live --check did not find the installed data: $out"
# Through XDG_DATA_DIRS when the program is not beside its share/.
cp "$prefix/bin/brumtolin-live" "$elsewhere/"
out=$(cd "$elsewhere" && XDG_DATA_DIRS="$prefix/share" ./brumtolin-live --check 2>&1) ||
  fail "XDG_DATA_DIRS: $out"
grep -q "^scene02.plg ok$" <<<"$out" || fail "XDG_DATA_DIRS was not searched: $out"
# The tutorial's first steps from an installed tree: a folder of one's own made by --new, checked,
# its scene on key 5 replaced by the tutorial's first step, checked again.
work="$elsewhere/myscenes"
out=$(cd "$elsewhere" && "$prefix/bin/brumtolin-live" --new myscenes 2>&1) || fail "brumtolin-live --new: $out"
grep -q -- "--check --dir myscenes" <<<"$out" || fail "--new does not say what to do next: $out"
for f in brumtolin.dat brumtolin.plg brumtolin.mp3; do
  cmp -s "$prefix/share/brumtolin/$f" "$work/$f" || fail "--new did not copy $f"
done
out=$("$prefix/bin/brumtolin-live" --check --dir "$work" 2>&1) || fail "the new folder does not check: $out"
step1=$(awk '/^```plg$/ { inside = 1; next } inside && /^```$/ { exit } inside && !/^#/' \
  "$(dirname "$0")/../../docs/tutorial.md")
grep -q "^output = screen" <<<"$step1" || fail "no first step in the tutorial: $step1"
awk -v body="$step1" '/^scene08\.plg \{/ { print; print body; skip = 1; next }
  skip && /^}/ { skip = 0 } !skip' "$work/brumtolin.plg" >"$work/edited" && mv "$work/edited" "$work/brumtolin.plg"
sed -n '/^scene08\.plg {/,/^}/p' "$work/brumtolin.plg" | grep -q "^block = path" &&
  fail "the scene's own statements are still in its section"
out=$("$prefix/bin/brumtolin-live" --check --dir "$work" 2>&1) || fail "the tutorial's first step does not check: $out"
grep -q "^scene08.plg ok$" <<<"$out" || fail "the tutorial's first step: $out"
# A second --new over the same folder copies nothing and says why.
echo "# mine" >>"$work/brumtolin.plg"
out=$(cd "$elsewhere" && "$prefix/bin/brumtolin-live" --new myscenes 2>&1) && fail "--new wrote over a folder: $out"
grep -q "already there" <<<"$out" || fail "--new over a folder: $out"
tail -1 "$work/brumtolin.plg" | grep -qx "# mine" || fail "--new changed a file that was there"
echo "install: ok" >&2
