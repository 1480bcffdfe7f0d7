#!/usr/bin/env bash
# End-to-end runs of the real program under X with a silent audio device.
#   run.sh BUILD_DIR escape    title, intro, a scene switch by key, screenshot, Escape
#                              (on the display BRUMTOLIN_DISPLAY names: sdl or allegro)
#   run.sh BUILD_DIR screen    on its own 1920 x 1080 virtual screen: the window's size, and
#                              full screen scaled to 1440 x 1080 between black bars
#   run.sh BUILD_DIR end       the whole demo to the end of the music (about two minutes)
#   run.sh BUILD_DIR failures  missing archive, script or music, no sound device
#   run.sh BUILD_DIR live      the live editor: a script change shows, an error does not end it
#   run.sh BUILD_DIR signal    SIGTERM and SIGINT end the program and the live editor at once
#   run.sh BUILD_DIR burst     the live editor under a burst of damaged saves, seeks and keys
set -uo pipefail
build=$1
what=$2
export SDL_AUDIODRIVER=dummy BRUMTOLIN_FULLSCREEN=0 BRUMTOLIN_DIALOGS=0

fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -n "${DISPLAY:-}" ]] || fail "no X display"
# The content files come from BRUM_E2E_CONTENT when set (a build of the tools alone, say with a
# sanitizer, runs on the optimised build's content), else from the build itself; the burst run
# needs only the live editor.
content=${BRUM_E2E_CONTENT:-$build}
[[ $what == burst ]] && programs=live || programs="brumtolin live"
for f in $programs; do
  [[ -x "$build/$f" ]] || fail "$build/$f is missing"
done
for f in brumtolin.dat brumtolin.plg brumtolin.mp3; do
  [[ -e "$content/$f" ]] || fail "$content/$f is missing (build the content first)"
done
work=$(mktemp -d /tmp/brume2e.XXXXXX)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"  # live keeps its panels' layout there, not in the user's
stage() {
  rm -rf "$work/run"; mkdir -p "$work/run"
  for f in brumtolin.dat brumtolin.plg brumtolin.mp3; do cp "$content/$f" "$work/run/"; done
}

# Waits until the demo's window exists; prints its id.
window_of() {
  local pid=$1 id=""
  for _ in $(seq 1 100); do
    id=$(xdotool search --sync --onlyvisible --name "Brumtolin / Gralk" 2>/dev/null | head -n 1) && [[ -n "$id" ]] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

# Starts the live editor on the staged files at the scene of key $1; sets pid and win once its
# window shows.
start_live() {
  "$build/live" --dir "$work/run" --scene "$1" >"$work/out" 2>"$work/err" &
  pid=$!
  win=""
  for _ in $(seq 1 100); do
    win=$(xdotool search --onlyvisible --pid $pid 2>/dev/null | head -n 1) && [[ -n "$win" ]] && break
    kill -0 $pid 2>/dev/null || fail "live ended: $(cat "$work/err")"
    sleep 0.2
  done
  [[ -n "$win" ]] || fail "no window appeared: $(cat "$work/err")"
}

# Mean brightness spread of the window's picture: 0 for a blank screen.
spread_of() {
  xwd -silent -id "$1" > "$work/shot.xwd" || return 1
  convert "$work/shot.xwd" -colorspace gray -format '%[fx:standard_deviation*1000]' info: 2>/dev/null | cut -d. -f1
}

case "$what" in
escape)
  stage
  (cd "$work/run" && exec "$build/brumtolin") >"$work/out" 2>"$work/err" &
  pid=$!
  win=$(window_of $pid) || fail "no window appeared: $(cat "$work/err")"
  # Title 16.4 s, black 1 s, 3D 10 s: the scenes begin after about 28 s.
  sleep 31
  kill -0 $pid 2>/dev/null || fail "the program ended early: $(cat "$work/err")"
  xdotool key --window "$win" 3
  sleep 2.5
  s=$(spread_of "$win") || fail "no screenshot"
  [[ "$s" -gt 20 ]] || fail "the scene on screen looks blank (spread $s)"
  xdotool key --window "$win" Escape
  for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null && { kill $pid; fail "Escape did not end the program"; }
  wait $pid; code=$?
  [[ $code -eq 0 ]] || fail "exit code $code after Escape: $(cat "$work/err")"
  [[ ! -s "$work/out" ]] || fail "unexpected standard output: $(cat "$work/out")"
  ;;
end)
  stage
  (cd "$work/run" && timeout 200 "$build/brumtolin") >"$work/out" 2>"$work/err"
  code=$?
  [[ $code -eq 0 ]] || fail "exit code $code at the end of the music: $(cat "$work/err")"
  ;;
failures)
  # The program runs from a copy in a folder of its own: with no data beside it, only the
  # current folder's files count.
  mkdir -p "$work/bin"; cp "$build/brumtolin" "$work/bin/"
  program="$work/bin/brumtolin"; from="$work/run"
  check() {  # expected message, then how to break the folder
    local message=$1; shift
    stage
    "$@"
    local err
    local started=$SECONDS
    err=$(cd "$from" && timeout 60 "$program" 2>&1 >/dev/null)
    local code=$?
    # A start-up failure is no success: code 2, and at once.
    [[ $code -eq 2 ]] || fail "exit code $code for '$message'"
    (( SECONDS - started <= 2 )) || fail "'$message' took $((SECONDS - started)) s"
    grep -qF "$message" <<<"$err" || fail "expected '$message', got: $err"
  }
  check "Can't load brumtolin.dat!" rm "$work/run/brumtolin.dat"
  check "Can't load brumtolin.plg!" rm "$work/run/brumtolin.plg"
  check "Can't play brumtolin.mp3!" rm "$work/run/brumtolin.mp3"
  SDL_AUDIODRIVER=nosuchdriver check "Can't initialize sound device!" true
  # Files that are not files: refused with the reason, never read.
  check "brumtolin.plg is not a regular file." ln -sf /dev/zero "$work/run/brumtolin.plg"
  check "brumtolin.plg is a folder." eval 'rm "$work/run/brumtolin.plg" && mkdir "$work/run/brumtolin.plg"'
  check "brumtolin.dat is not a regular file." eval 'rm "$work/run/brumtolin.dat" && mkfifo "$work/run/brumtolin.dat"'
  check "brumtolin.mp3 is a folder." eval 'rm "$work/run/brumtolin.mp3" && mkdir "$work/run/brumtolin.mp3"'
  check "brumtolin.plg is larger than 1 MiB." truncate -s 10M "$work/run/brumtolin.plg"
  # No display to be had: said at once, whatever SDL would fall back to.
  DISPLAY=:77 check "Can't open the display ':77'!" true
  (unset DISPLAY; check "Can't open the display" true) || exit 1
  # Started from elsewhere, the program reads the files beside it: the archive and the script
  # are found there, the music it lacks is named.
  program="$work/run/brumtolin"; from="$work/bin"
  check "Can't play brumtolin.mp3!" eval 'cp "$build/brumtolin" "$work/run/" && rm "$work/run/brumtolin.mp3"'
  check "Can't load brumtolin.dat!" eval 'cp "$build/brumtolin" "$work/run/" && rm "$work/run/brumtolin.dat"'
  ;;
screen)
  # A virtual screen of its own, so the sizes do not depend on the display the tests run on.
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$build" screen-inner
  ;;
screen-inner)
  # Ends the demo with Escape; its exit code must be 0.
  finish() {
    xdotool key --window "$1" Escape
    for _ in $(seq 1 50); do kill -0 "$2" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$2" 2>/dev/null && { kill "$2"; fail "Escape did not end the program"; }
    wait "$2" || fail "exit code $? after Escape: $(cat "$work/err")"
  }
  stage
  (cd "$work/run" && BRUMTOLIN_DISPLAY=sdl exec "$build/brumtolin") >"$work/out" 2>"$work/err" &
  pid=$!
  win=$(window_of $pid) || fail "no window appeared: $(cat "$work/err")"
  size=$(xwininfo -id "$win" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [[ "$size" == 1280x960 ]] || fail "the window is $size, not 1280x960 (twice the frame)"
  finish "$win" $pid

  stage
  (cd "$work/run" && BRUMTOLIN_DISPLAY=sdl BRUMTOLIN_FULLSCREEN=1 exec "$build/brumtolin") >"$work/out" 2>"$work/err" &
  pid=$!
  win=$(window_of $pid) || fail "no window appeared: $(cat "$work/err")"
  # The title is whole on screen from 9.2 s to 13.2 s.
  sleep 10.5
  xwd -silent -root > "$work/root.xwd" || fail "no screenshot"
  brightest() { convert "$work/root.xwd" -crop "$1" +repage -colorspace gray -format '%[fx:round(maxima*255)]' info:; }
  [[ $(brightest 1920x1080+0+0) -gt 0 ]] || fail "the screen is black"
  [[ $(brightest 240x1080+0+0) -eq 0 ]] || fail "the left bar is not black"
  [[ $(brightest 240x1080+1680+0) -eq 0 ]] || fail "the right bar is not black"
  [[ $(brightest 4x1080+240+0) -gt 0 ]] || fail "the picture does not begin at column 240"
  [[ $(brightest 4x1080+1676+0) -gt 0 ]] || fail "the picture does not end at column 1679"
  # F11 out of full screen and back, with no window manager to answer: each time the window
  # has the size it should, and the picture is laid out for that size (the title is still held).
  xdotool key --window "$win" F11
  sleep 0.4
  size=$(xwininfo -id "$win" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
  [[ "$size" == 1280x960 ]] || fail "out of full screen the window is $size, not 1280x960"
  xwd -silent -root > "$work/root.xwd" || fail "no screenshot"
  [[ $(brightest 4x960+320+60) -gt 0 ]] || fail "the window's picture does not begin at its left edge"
  [[ $(brightest 4x960+1596+60) -gt 0 ]] || fail "the window's picture does not reach its right edge"
  xdotool key --window "$win" F11
  sleep 0.4
  xwd -silent -root > "$work/root.xwd" || fail "no screenshot"
  [[ $(brightest 240x1080+0+0) -eq 0 ]] || fail "full screen again: the left bar is not black"
  [[ $(brightest 4x1080+240+0) -gt 0 ]] || fail "full screen again: the picture does not begin at column 240"
  [[ $(brightest 4x1080+1676+0) -gt 0 ]] || fail "full screen again: the picture does not end at column 1679"
  finish "$win" $pid
  ;;
live)
  stage
  # The script is a link to a file in another folder, as a scene maker's checkout may keep it:
  # its edits are seen and the write-back writes through the link. The relief's strength is a
  # number here, a field of the graph panel.
  mkdir -p "$work/src"
  sed 's/op=13,int=depth/op=13,int=3/' "$work/run/brumtolin.plg" >"$work/src/brumtolin.plg"
  rm "$work/run/brumtolin.plg"; ln -s "$work/src/brumtolin.plg" "$work/run/brumtolin.plg"
  script="$work/src/brumtolin.plg"
  BRUMTOLIN_STATS=1 start_live 4
  shot() { xwd -silent -id "$win" > "$work/$1.xwd" && convert "$work/$1.xwd" "$work/$1.png" || fail "no screenshot"; }
  differs() { [[ $(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1) != 0 ]]; }
  sleep 2
  # Paused from here on, so that the scene on key 4 stays while the window changes (played, the
  # music would switch to the next scene): the picture holds still, the panels go on.
  xdotool key --window "$win" F6
  sleep 0.3
  # The panels follow the window: full screen and back, then a larger window; each time every
  # panel is laid out inside it (the report BRUMTOLIN_STATS=1 asks for).
  xdotool key --window "$win" F11; sleep 1
  xdotool key --window "$win" F11; sleep 1
  xdotool windowmove "$win" 0 0; xdotool windowsize "$win" 1000 750; sleep 1.5
  grep "^live: panels in " "$work/err" >"$work/panels"
  python3 - "$work/panels" <<'PY' || fail "a panel outside its window: $(cat "$work/panels")"
import re, sys
sizes = set()
for line in open(sys.argv[1]):
    w, h = map(int, re.match(r"live: panels in (\d+)x(\d+):", line).groups())
    sizes.add((w, h))
    boxes = re.findall(r" (\w+) (-?\d+) (-?\d+) (\d+) (\d+);", line)
    assert len(boxes) == 4, line
    for name, x, y, bw, bh in boxes:
        x, y, bw, bh = map(int, (x, y, bw, bh))
        assert x >= 0 and y >= 0 and x + bw <= w and y + bh <= h, (name, line)
assert (1000, 750) in sizes and len(sizes) >= 3, sizes
PY
  shot before
  sleep 0.5
  shot still
  differs before still && fail "the paused picture still moves"
  # F1 takes the workbench's panels off the paused picture and puts them back.
  xdotool key --window "$win" F1
  sleep 0.3
  shot bare
  differs before bare || fail "F1 did not hide the panels"
  xdotool key --window "$win" F1
  sleep 0.3
  shot again
  differs before again && fail "F1 did not bring the panels back as they were"
  # Paused, the relief's strength typed into its field flattens the picture at once; the
  # write-back puts it into the script through the link.
  line=$(grep -n "^bumped = mixer" "$script" | cut -d: -f1)
  spot=$(grep "^live: control .* $line int=$" "$work/err" | tail -1)
  [[ -n "$spot" ]] || fail "no field for line $line int=: $(grep 'live: control' "$work/err" | tail -20)"
  read -r _ _ x y _ <<<"$spot"
  xdotool mousemove --window "$win" "$x" "$y"; sleep 0.2
  xdotool keydown ctrl click 1 keyup ctrl; sleep 0.3
  xdotool type 0; xdotool key Return
  # A loaded machine may take a while to answer: looked at again for up to five seconds.
  for _ in $(seq 1 20); do sleep 0.25; shot tweaked; differs again tweaked && break; done
  differs again tweaked || fail "a number changed while paused did not change the picture"
  read -r _ _ x y _ <<<"$(grep "^live: control .* Write back$" "$work/err" | tail -1)"
  xdotool mousemove --window "$win" "$x" "$y"; sleep 0.2; xdotool click 1
  for _ in $(seq 1 20); do grep -q "^bumped = mixer(.*op=13,int=0);" "$script" && break; sleep 0.25; done
  [[ -L "$work/run/brumtolin.plg" ]] || fail "the write-back replaced the link by a file"
  grep -q "^bumped = mixer(.*op=13,int=0);" "$script" ||
    fail "the write-back did not reach the link's target: $(grep '^bumped' "$script"); $(grep 'write-back\|control' "$work/err" | tail -8)"
  xdotool key --window "$win" F6  # playing again
  sleep 0.5
  # The scene's output shows the plain stone instead of the lit relief: a reload redraws it.
  # The time from the save to the changed window is taken from screenshots in a row.
  xwd -silent -id "$win" | md5sum >"$work/still.md5"
  t0=$(date +%s%N)
  sed -i '/^scene07.plg/,/^}/ s/pal=pal.pal,in=bumped/pal=pal.pal,in=stone/' "$script"
  shown=""
  for _ in $(seq 1 100); do
    if [[ "$(xwd -silent -id "$win" | md5sum)" != "$(cat "$work/still.md5")" ]]; then
      shown=$(( ($(date +%s%N) - t0) / 1000000 )); break
    fi
  done
  [[ -n "$shown" ]] || fail "the picture did not change after the edit"
  (( shown < 2000 )) || fail "the edit took $shown ms to show"
  echo "e2e live: the edit showed after $shown ms (screenshots in a row)"
  grep -q "live: reloaded" "$work/err" || fail "no reload reported: $(cat "$work/err")"
  # Save to picture as live times it (the save's time to the first frame presented after the
  # build), over a few saves of one statement: the median within 100 ms.
  for i in 1 2 3 4 5; do
    sed -i "/^scene07.plg/,/^}/ s/^spare = .*//; /^scene07.plg/a spare = constant(k=$i);" "$script"
    sleep 0.6
  done
  times=$(grep -o "on screen [0-9]* ms after the save" "$work/err" | tail -5 | awk '{print $3}' | sort -n | tr '\n' ' ')
  median=$(echo "$times" | awk '{print $3}')
  [[ -n "$median" ]] || fail "no save timed: $(tail -5 "$work/err")"
  echo "e2e live: save to picture $times ms (median $median)"
  (( median <= 100 )) || [[ -n "${BRUM_E2E_SLOW:-}" ]] || fail "save to picture took $median ms (median of $times)"
  # A script error is reported with the script's file and the statement's line; the tool goes on.
  sed -i '/^scene07.plg/,/^}/ s/in=stone/in=nothing/' "$script"
  sleep 1.5
  grep -qE "/brumtolin.plg:[0-9]+: scene07.plg: -> Error: plg_Get\(\): label 'nothing' doesn't exists ! \(statement 'output'\)" "$work/err" ||
    fail "no error message with its line: $(cat "$work/err")"
  kill -0 $pid 2>/dev/null || fail "live ended on a script error"
  xdotool key --window "$win" Escape
  for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null && { kill $pid; fail "Escape did not end live"; }
  wait $pid; code=$?
  [[ $code -eq 0 ]] || fail "exit code $code after Escape: $(cat "$work/err")"
  ;;
burst)
  # Half-saved and damaged files in quick succession, as an editor, a crash or a careless copy
  # leave them, with seeks and keys between: the tool keeps running and answering, its memory
  # stays bounded, and Escape ends it with 0.
  stage
  cp "$work/run/brumtolin.plg" "$work/good.plg"
  cp "$work/run/brumtolin.dat" "$work/good.dat"
  start_live 3
  rss() { awk '/VmRSS/ {print $2}' /proc/$pid/status; }
  damage() {
    local f="$work/run/brumtolin.$1" good="$work/good.$1"
    if [[ -d "$f" ]]; then rmdir "$f"; else chmod 644 "$f" 2>/dev/null; fi
    case $2 in
      stray) rm -f "$f"; python3 - "$good" "$f" "$3" <<'PY'
import random, sys
data = bytearray(open(sys.argv[1], 'rb').read())
rng = random.Random(int(sys.argv[3]))
for _ in range(rng.randint(1, 8)):
    data[rng.randrange(len(data))] = rng.randrange(256)
open(sys.argv[2], 'wb').write(data)
PY
      ;;
      truncate) rm -f "$f"; cp "$good" "$f"; truncate -s $(( $3 * 7919 % $(stat -c %s "$good") )) "$f" ;;
      delete) rm -f "$f" ;;
      rename) cp "$good" "$f.new"; printf 'x = mixer(in=y);\n' >>"$f.new"; mv "$f.new" "$f" ;;
      garbage) head -c 10M /dev/urandom >"$f" ;;
      unreadable) rm -f "$f"; cp "$good" "$f"; chmod 000 "$f" ;;
      folder) rm -f "$f"; mkdir "$f" ;;
      good) cp "$good" "$f" ;;
    esac
  }
  keys=(Left Right shift+Right 3 7 T F5 F6 F6 F7 1 0 Right F1 F1)
  kinds=(stray truncate delete rename garbage unreadable folder good)
  first=""
  for i in $(seq 1 160); do
    if (( i % 5 == 0 )); then file=dat; else file=plg; fi
    damage $file ${kinds[$(( i * 7 % ${#kinds[@]} ))]} $i
    if (( i % 3 == 0 )); then xdotool key --window "$win" ${keys[$(( i % ${#keys[@]} ))]} 2>/dev/null; fi
    sleep 0.$(( i % 3 ))5
    kill -0 $pid 2>/dev/null || fail "live ended during the burst (step $i): $(tail -5 "$work/err")"
    [[ $i -eq 40 ]] && first=$(rss)
  done
  last=$(rss)
  (( last < first + 65536 )) || fail "memory grew from $first kB to $last kB during the burst"
  (( last < 1048576 )) || fail "live holds $last kB"
  # Mended, the scenes come back; Escape still ends the tool at once.
  chmod -R u+rwx "$work/run"; rm -rf "$work/run/brumtolin.plg" "$work/run/brumtolin.dat" "$work/run/"*.new
  cp "$work/good.plg" "$work/run/brumtolin.plg"; cp "$work/good.dat" "$work/run/brumtolin.dat"
  # A sanitizer's build of live (BRUM_E2E_SLOW=1) takes seconds where the optimised one takes
  # a moment, and its scenes may miss live's build limit: the build judged is the answer then.
  mended="live: reloaded"
  [[ -n "${BRUM_E2E_SLOW:-}" ]] && mended="live: reloaded|not swapped in"
  for _ in $(seq 1 60); do tail -1 "$work/err" | grep -qE "$mended" && break; sleep 0.25; done
  tail -1 "$work/err" | grep -qE "$mended" || fail "no reload after the files were mended: $(tail -3 "$work/err")"
  xdotool key --window "$win" Escape
  for _ in $(seq 1 20); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
  kill -0 $pid 2>/dev/null && { kill $pid; fail "Escape did not end live within a second"; }
  wait $pid; code=$?
  [[ $code -eq 0 ]] || fail "exit code $code after Escape: $(tail -3 "$work/err")"
  [[ -n "${BRUM_E2E_KEEP:-}" ]] && cp "$work/err" "$BRUM_E2E_KEEP"
  echo "e2e burst: rss $first kB at step 40, $last kB at the end; $(grep -c . "$work/err") lines of messages"
  ;;
signal)
  # SIGTERM and SIGINT end the program and the live editor with the window gone, at once.
  for sig in TERM INT; do
    for tool in brumtolin live; do
      stage
      if [[ $tool == brumtolin ]]; then
        (cd "$work/run" && exec "$build/brumtolin") >"$work/out" 2>"$work/err" &
      else
        "$build/live" --dir "$work/run" >"$work/out" 2>"$work/err" &
      fi
      pid=$!
      for _ in $(seq 1 100); do
        xdotool search --onlyvisible --pid $pid >/dev/null 2>&1 && break
        kill -0 $pid 2>/dev/null || fail "$tool ended before its window: $(cat "$work/err")"
        sleep 0.1
      done
      sleep 1
      kill -$sig $pid
      for _ in $(seq 1 15); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
      kill -0 $pid 2>/dev/null && { kill -9 $pid; fail "SIG$sig did not end $tool within 1.5 s"; }
      wait $pid; code=$?
      want=$(( 128 + $(kill -l $sig) ))
      [[ $code -eq $want ]] || fail "$tool ended with $code after SIG$sig, not $want: $(cat "$work/err")"
    done
  done
  ;;
*) fail "unknown run '$what'" ;;
esac
echo "e2e $what: ok"
