#!/usr/bin/env bash
# Makes the manual's generated pages and pictures: the gallery (every section of
# docs/gallery/gallery.plg drawn by the engine, as docs/gallery/shots.txt lists it, with the
# default content of BUILD_DIR), the page of types (from the types' tables and
# docs/types/examples.plg), the tutorial's pictures and the recipes' pictures (docs/recipes.md,
# as docs/recipes/shots.txt lists them). What changes over time also gets a short moving
# picture, an animated WebP made by the demo itself (`capture`, with the music).
#   scripts/docs.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: scripts/docs.sh BUILD_DIR}
build="$(cd "$build" && pwd)"
here="$(cd "$(dirname "$0")/.." && pwd)"
gallery="$here/docs/gallery"
recipes="$here/docs/recipes"
for tool in docshot live capture; do
  [[ -x "$build/$tool" ]] || { echo "docs: build $tool first (cmake --build $build --target $tool)" >&2; exit 1; }
done
encoders=$(ffmpeg -hide_banner -encoders 2>/dev/null || true)
[[ "$encoders" == *libwebp_anim* ]] ||
  { echo "docs: the moving pictures need an ffmpeg with the libwebp_anim encoder" >&2; exit 1; }
work=$(mktemp -d /tmp/brumdocs.XXXXXX)
trap 'rm -rf "$work"' EXIT
fps=15          # frames a second of the moving pictures
maxbytes=300000 # the largest a moving picture may be (tests/docs_test.cpp holds it to this)

# movie BODYFILE FOLDER SECONDS STILL KEYS WEBP PNG
# The statements in BODYFILE as the scene of the archive folder FOLDER (02/ ... 17/) in the
# default script, run by `capture` with the music, from half a second after the scene comes on
# (its fade-in is over by then); the top-left 320 x 240 of each frame is kept. Writes the frame
# STILL seconds in as PNG (unless PNG is -) and, unless SECONDS is 0, SECONDS of frames as a
# looping animated WebP of at most maxbytes: the quality is lowered until it fits.
# KEYS: T:K,... pressed T seconds after the scene came on, or -.
movie() {
  local body=$1 folder=$2 seconds=$3 still=$4 keys=$5 webp=$6 png=$7 key
  case "$folder" in
    02/) key=1 ;; 03/) key=2 ;; 06/) key=3 ;; 07/) key=4 ;; 08/) key=5 ;; 09/) key=6 ;;
    10/) key=7 ;; 11/) key=8 ;; 13/) key=9 ;; 14/) key=0 ;; 17/) key=T ;;
    *) echo "docs: no scene has the archive folder $folder" >&2; return 1 ;;
  esac
  local run="$work/run"
  rm -rf "$run" && mkdir -p "$run/frames"
  ln -s "$build/brumtolin.dat" "$build/brumtolin.mp3" "$run/"
  python3 - "$build/brumtolin.plg" "scene${folder%/}.plg" "$body" "$run/brumtolin.plg" <<'PY'
import re, sys
script, section, body, out = sys.argv[1:5]
body = open(body).read().rstrip("\n")
text, n = re.subn(r"^" + re.escape(section) + r" \{\n.*?^\}", lambda m: f"{section} {{\n{body}\n}}",
                  open(script).read(), count=1, flags=re.S | re.M)
if n != 1:
    sys.exit(f"docs: no section {section} in {script}")
open(out, "w").write(text)
PY
  local args=(--dir "$run" --out "$run/frames" --fps "$fps" --scene "$key" --from 0.5
              --to "$(python3 -c "print(0.5 + max($seconds, $still) + 0.2)")")
  if [[ "$keys" != "-" ]]; then
    local presses k
    IFS=, read -ra presses <<<"$keys"
    for k in "${presses[@]}"; do args+=(--key "$k"); done
  fi
  "$build/capture" "${args[@]}" >"$run/log" 2>&1 || { cat "$run/log" >&2; return 1; }
  if [[ "$png" != - ]]; then
    local frame
    frame=$(printf '%s/frames/frame%06d.png' "$run" "$(python3 -c "print(round($still * $fps))")")
    ffmpeg -loglevel error -y -i "$frame" -vf crop=320:240:0:0 -frames:v 1 "$png"
  fi
  [[ "$seconds" == 0 ]] && return 0
  local count quality
  count=$(python3 -c "print(round($seconds * $fps))")
  for quality in 60 45 30 20 10; do
    ffmpeg -loglevel error -y -framerate "$fps" -i "$run/frames/frame%06d.png" -frames:v "$count" \
      -vf crop=320:240:0:0 -c:v libwebp_anim -lossless 0 -quality "$quality" -compression_level 6 -loop 0 "$webp"
    (($(stat -c %s "$webp") <= maxbytes)) && return 0
  done
  echo "docs: $webp stays larger than $maxbytes bytes" >&2
  return 1
}

# The gallery: a still of each section by docshot, and a moving picture of those whose fifth
# field gives its length in seconds.
count=0
moving=0
while IFS= read -r line; do
  [[ -z "$line" || "$line" == \#* ]] && continue
  read -r section folder seconds keys length _ <<<"$line"
  args=()
  if [[ "$keys" != "-" ]]; then
    IFS=, read -ra presses <<<"$keys"
    for k in "${presses[@]}"; do args+=(--key "$k"); done
  fi
  "$build/docshot" --dir "$build" --script "$gallery/gallery.plg" --section "$section" --folder "$folder" \
    --at "$seconds" --size 320x240 "${args[@]}" --out "$gallery/$section.png"
  count=$((count + 1))
  if [[ "$length" != "-" ]]; then
    awk -v s="$section" '$0 == s " {" {on = 1; next} on && /^}/ {on = 0} on' "$gallery/gallery.plg" >"$work/body.plg"
    movie "$work/body.plg" "$folder" "$length" 0 "$keys" "$gallery/$section.webp" - </dev/null
    moving=$((moving + 1))
  fi
done <"$gallery/shots.txt"
echo "gallery: $count pictures, $moving moving, in $gallery" >&2

# The page that shows them, each with its caption and its script.
python3 - "$gallery" <<'PY'
import re, sys
gallery = sys.argv[1]
script = open(f"{gallery}/gallery.plg").read()
bodies = dict(re.findall(r"^(\w+) \{\n(.*?)^\}", script, re.S | re.M))
out = ["# Gallery", "",
       "Every Mixer operation, Shift type, Mirror level, Loop type, Fork mode and Rotozoom edge, drawn by the engine",
       "from the default content's pictures. Each picture is the top-left 320 x 240 of the screen, made",
       "by the script below it; `cmake --build build --target docs` draws them all again.", ""]
for line in open(f"{gallery}/shots.txt"):
    if not line.strip() or line.startswith("#"):
        continue
    head, caption = line.split("|", 1)
    section, folder, seconds, keys, length = head.split()
    when = f"after {seconds} s" if seconds not in ("0", "0.0") else "the first frame"
    pressed = "" if keys == "-" else ", keys " + ", ".join(f"'{k.split(':')[1]}' at {k.split(':')[0]} s" for k in keys.split(","))
    if length == "-":
        shown = [f"![{section}](gallery/{section}.png)", ""]
    else:
        shown = [f"![{section}](gallery/{section}.webp)", "",
                 f"Moving: {length} s from half a second in, drawn by `capture` with the music; still: [gallery/{section}.png](gallery/{section}.png)", ""]
    out += [f"## {caption.strip()}", ""] + shown + [
            f"Drawn {when}{pressed}:", "", "```plg", f"# archive folder {folder}", bodies[section].rstrip(), "```", ""]
open(f"{gallery}/../gallery.md", "w").write("\n".join(out))
PY

# The page of types, from the types' own tables and their examples.
"$build/live" --reference-markdown "$here/docs/types/examples.plg" >"$here/docs/types.md"
echo "types: $here/docs/types.md" >&2

# The tutorial's pictures: its n-th plg example drawn two seconds in, as tutorial/step<n>.png.
mkdir -p "$here/docs/tutorial"
steps="$work/tutorial.plg"
python3 - "$here/docs/tutorial.md" "$steps" <<'PY'
import re, sys
page = open(sys.argv[1]).read()
blocks = re.findall(r"^```plg\n(.*?)^```", page, re.S | re.M)
with open(sys.argv[2], "w") as out:
    for n, block in enumerate(blocks, 1):
        out.write(f"step{n} {{\n{block}}}\n")
PY
n=$(grep -c '^step[0-9]* {' "$steps")
for i in $(seq 1 "$n"); do
  "$build/docshot" --dir "$build" --script "$steps" --section "step$i" --folder 08/ --at 2 --size 320x240 \
    --out "$here/docs/tutorial/step$i.png"
done
echo "tutorial: $n pictures in $here/docs/tutorial" >&2

# The recipes' pictures: each "## How do I" section of docs/recipes.md shows recipes/NAME.webp or
# recipes/NAME.png, and its plg block (first line "# archive folder NN/") is drawn as
# docs/recipes/shots.txt says.
python3 - "$here/docs/recipes.md" "$work" >"$work/recipes.txt" <<'PY'
import re, sys
page, work = sys.argv[1], sys.argv[2]
for section in re.split(r"^## ", open(page).read(), flags=re.M)[1:]:
    name = re.search(r"\]\(recipes/(\w+)\.(?:webp|png)\)", section)
    block = re.search(r"^```plg\n# archive folder (\d\d/)\n(.*?)^```", section, re.S | re.M)
    if not name or not block:
        sys.exit("docs: a recipe without its picture or its plg block: " + section.splitlines()[0])
    open(f"{work}/recipe-{name[1]}.plg", "w").write(block[2])
    print(name[1], block[1])
PY
count=0
while read -r name folder; do
  entry=$(awk -v n="$name" '$1 == n' "$recipes/shots.txt")
  [[ -n "$entry" ]] || { echo "docs: recipe $name is not in $recipes/shots.txt" >&2; exit 1; }
  read -r _ seconds still keys <<<"$entry"
  movie "$work/recipe-$name.plg" "$folder" "$seconds" "$still" "$keys" "$recipes/$name.webp" "$recipes/$name.png" </dev/null
  count=$((count + 1))
done <"$work/recipes.txt"
echo "recipes: $count recipes in $recipes" >&2
