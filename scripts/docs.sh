#!/usr/bin/env bash
# Makes the manual's generated pages: the gallery (every section of docs/gallery/gallery.plg drawn
# by the engine, as docs/gallery/shots.txt lists it, with the default content of BUILD_DIR) and
# the page of types (from the types' tables and docs/types/examples.plg).
#   scripts/docs.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: scripts/docs.sh BUILD_DIR}
here="$(cd "$(dirname "$0")/.." && pwd)"
gallery="$here/docs/gallery"
count=0
while IFS= read -r line; do
  [[ -z "$line" || "$line" == \#* ]] && continue
  read -r section folder seconds keys _ <<<"$line"
  args=()
  if [[ "$keys" != "-" ]]; then
    IFS=, read -ra presses <<<"$keys"
    for k in "${presses[@]}"; do args+=(--key "$k"); done
  fi
  "$build/docshot" --dir "$build" --script "$gallery/gallery.plg" --section "$section" --folder "$folder" \
    --at "$seconds" --size 320x240 "${args[@]}" --out "$gallery/$section.png"
  count=$((count + 1))
done <"$gallery/shots.txt"
echo "gallery: $count pictures in $gallery" >&2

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
    section, folder, seconds, keys = head.split()
    when = f"after {seconds} s" if seconds not in ("0", "0.0") else "the first frame"
    pressed = "" if keys == "-" else ", keys " + ", ".join(f"'{k.split(':')[1]}' at {k.split(':')[0]} s" for k in keys.split(","))
    out += [f"## {caption.strip()}", "", f"![{section}](gallery/{section}.png)", "",
            f"Drawn {when}{pressed}:", "", "```plg", f"# archive folder {folder}", bodies[section].rstrip(), "```", ""]
open(f"{gallery}/../gallery.md", "w").write("\n".join(out))
PY

# The page of types, from the types' own tables and their examples.
"$build/live" --reference-markdown "$here/docs/types/examples.plg" >"$here/docs/types.md"
echo "types: $here/docs/types.md" >&2

# The tutorial's pictures: its n-th plg example drawn two seconds in, as tutorial/step<n>.png.
mkdir -p "$here/docs/tutorial"
steps=$(mktemp /tmp/brumtutorial.XXXXXX)
trap 'rm -f "$steps"' EXIT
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
