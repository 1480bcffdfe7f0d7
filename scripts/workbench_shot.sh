#!/usr/bin/env bash
# Draws docs/workbench.png: live's workbench over the scene on key 8, with a value's curve and a
# stream's thumbnail showing, on a virtual X server.
#   scripts/workbench_shot.sh BUILD_DIR
# Needs xvfb-run, xdotool and ImageMagick (scripts/deps.sh test).
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
out=$(cd "$(dirname "$0")/.." && pwd)/docs/workbench.png
if [[ -z "${BRUM_SHOT_INSIDE:-}" ]]; then
  exec env BRUM_SHOT_INSIDE=1 xvfb-run -a -s "-screen 0 1920x1200x24" "$0" "$build"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config" SDL_AUDIODRIVER=dummy BRUMTOLIN_DIALOGS=0 BRUMTOLIN_FULLSCREEN=0
"$build/live" --dir "$build" --scene 8 2>"$work/err" &
pid=$!
win=""
for _ in $(seq 1 50); do
  win=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | head -n 1) && [[ -n "$win" ]] && break
  sleep 0.2
done
[[ -n "$win" ]] || { echo "workbench_shot: no window: $(cat "$work/err")" >&2; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$win")"
sleep 1.5
# The Values panel's list (right half, below the Graph panel), and its third value (clock).
xdotool mousemove $((X + WIDTH / 2 + 60)) $((Y + HEIGHT * 45 / 100 + 50)) click 1
sleep 0.4
xdotool mousemove $((X + WIDTH / 2 + 60)) $((Y + HEIGHT * 45 / 100 + 110)) click 1
sleep 3
xdotool key --window "$win" F6
# A stream of the Graph panel, for its thumbnail.
xdotool mousemove $((X + WIDTH / 2 + 62)) $((Y + 155))
sleep 0.5
import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" +repage +dither -colors 128 "$out"
xdotool key --window "$win" Escape
wait $pid
echo "workbench_shot: $out"
