#!/usr/bin/env bash
# The main job: builds the runner and the tamblo tool, packs examples/demo.txt
# into the runner, runs the program under Wine (on $DISPLAY when set,
# otherwise in Xvfb) beside Wine's notepad, and reports what it did, with a
# screenshot. It checks every result and exits 1, naming what is missing,
# when one is wrong.
#
#   bash scripts/demo.sh [--fresh-prefix] [SCRIPT]
#
# SCRIPT (default examples/demo.txt) replaces the demo script while the
# checks stay those of the demo: a way to see the checks fail.
# --fresh-prefix makes a new Wine prefix instead of reusing build/demo/prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
reuse=--reuse-prefix
if [ "${1:-}" = --fresh-prefix ]; then
  reuse=""
  shift
fi
script=$(realpath "${1:-examples/demo.txt}")
out="$root/build/demo"
failures=()
ok() { echo "  ok: $*"; }
bad() { echo "  FAIL: $*"; failures+=("$*"); }
die() { echo "demo: $*" >&2; exit 1; }

bash scripts/install_deps.sh all
echo "== building (cmake presets win and native)"
quiet() {  # runs a build step, showing its output only when it fails
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    die "build step failed: $*"
  fi
  rm -f "$log"
}
quiet cmake --preset win
quiet cmake --build --preset win -j"$(nproc)" --target tamblo_runner probe
quiet cmake --preset native
quiet cmake --build --preset native -j"$(nproc)" --target tamblo_tool
tool=build/native/tamblo
echo "runner: build/win/tamblo.exe, $(stat -c %s build/win/tamblo.exe) bytes; $("$tool" --version)"
mkdir -p "$out"
rm -f "$out/demo.exe" "$out/demo.png"
# No runner named: the tool finds build/win/tamblo.exe beside its own build.
"$tool" pack "$script" -o "$out/demo.exe" || die "tamblo pack failed"

echo "== what the demo does, on the simulated desktop (tamblo sim)"
"$tool" sim "$out/demo.exe" --time 10 >"$out/sim.txt" || true
grep -E 'SetCursorPos|SetClipboardData|keybd_event|TraySet' "$out/sim.txt" | head -40 || true
# The square's corners. The runner's own calls, as tamblo sim shows them,
# tell a script that misses them from a desktop that loses a move.
corners=(400,300 600,300 600,450 400,450)
sim_missing=""
for corner in "${corners[@]}"; do
  grep -q "SetCursorPos(${corner/,/, })" "$out/sim.txt" || sim_missing+=" ($corner)"
done

echo "== the demo under Wine"
# From here on every result is checked by hand and reported, not by set -e.
set +e
source scripts/wine_desktop.sh
demo_pid=""
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
  wine_desktop_down
}
trap cleanup EXIT
[ -n "$reuse" ] && [ -e "$out/prefix/.tamblo-ready" ] || echo "preparing a Wine prefix (about 10 s)"
wine_desktop_up "$out" $reuse --display-from 171 --use-display || die "no Wine desktop"
echo "display: $DISPLAY"
probe="$root/build/win/probe.exe"
W() { timeout 30 wine "$@" 2>/dev/null; }
wine_desktop_keep "$probe"

# Where the Wine desktop's window is on the X screen, "X Y": the largest
# top-level window of explorer.exe. It is not always at the screen's origin
# (a new desktop can first be placed in the screen's middle), so every
# position is read from inside Wine, in the desktop's own coordinates; only
# xdotool, which works on the X screen, needs this.
desktop_origin() {
  xwininfo -root -children 2>/dev/null |
    awk '/\("explorer.exe"/ && match($0, /[0-9]+x[0-9]+[+-][0-9]+[+-][0-9]+/) {
           split(substr($0, RSTART, RLENGTH), g, /[x+]/)
           if (g[1] * g[2] > best) { best = g[1] * g[2]; at = g[3] " " g[4] }
         }
         END { print (at == "" ? "0 0" : at) }'
}

# One showing of the demo: notepad in front, the program started, the cursor
# sampled while it draws, then what notepad and the clipboard hold.
show_demo() {
  timeout 10 wine taskkill /f /im notepad.exe >/dev/null 2>&1 || true
  timeout -s TERM 60 wine notepad >/dev/null 2>&1 &
  W "$probe" wait Notepad 20000 >/dev/null || die "Wine's notepad did not start"
  # The demo types into the foreground window. Under load Wine can refuse
  # another process's SetForegroundWindow; a click into notepad's text does it.
  local focused=0 x y w h ox oy
  for _ in $(seq 1 10); do
    if W "$probe" focus Notepad >/dev/null; then focused=1; break; fi
    read -r x y w h < <(W "$probe" rect Notepad | tr -d '\r') || true
    read -r ox oy < <(desktop_origin)
    [ -n "${h:-}" ] && xdotool mousemove $((ox + x + w / 2)) $((oy + y + h / 2)) click 1
    sleep 0.3
  done
  [ "$focused" = 1 ] || die "notepad did not become the foreground window"
  sleep 1  # let the new desktop settle before the script moves the cursor

  # The cursor as Wine has it, each new position, from before the start.
  local samples="$out/cursor.txt" sampler
  : >"$samples"
  wine "$probe" cursor 40000 >"$samples" 2>/dev/null &
  sampler=$!
  for _ in $(seq 1 200); do
    [ -s "$samples" ] && break
    sleep 0.1
  done
  [ -s "$samples" ] || die "the cursor probe did not start"
  local before
  before=$(desktop_origin)
  timeout -s TERM 60 wine "$out/demo.exe" >/dev/null 2>&1 &
  demo_pid=$!
  started=0
  W "$probe" wait TF_ex 20000 >/dev/null && started=1
  # The square: the cursor visits its four corners, twice, 200 ms apart;
  # then the text is typed and the cursor goes to its random point.
  sleep 5
  kill "$sampler" 2>/dev/null
  wait "$sampler" 2>/dev/null
  origin="($(desktop_origin | sed 's/ /, /'))"
  [ "$origin" = "(${before/ /, })" ] || origin="(${before/ /, }), later $origin"
  seen=() path=()
  while read -r x y; do
    [ -n "${seen[$x,$y]:-}" ] && continue
    seen[$x,$y]=1
    path+=("($x, $y)")
  done < <(tr -d '\r' <"$samples")
  read -r end_x end_y < <(W "$probe" cursor 0 | tr -d '\r')
  notepad=""
  for _ in $(seq 1 20); do
    notepad=$(W "$probe" edit Notepad | iconv -f GBK -t UTF-8 | tr -d '\r')
    [[ "$notepad" == *$'\n'* ]] && break
    sleep 0.2
  done
  clipboard=$(W "$probe" clipboard | iconv -f GBK -t UTF-8)
  missing=""
  local corner
  for corner in "${corners[@]}"; do
    [ -n "${seen[$corner]:-}" ] || missing+=" ($corner)"
  done
}

# Wine now and then loses a cursor position the runner set: a button that
# follows a SetCursorPos can come at the older position, and a GetCursorPos
# can read it (the end-to-end playback is retried for the same reason).
# Every move of the square is relative to where the cursor is, so a lost
# position draws the rest of the square, with the script's own steps, from
# another place. Prints that place when the path holds such a square.
square_drawn_elsewhere() {
  local key x y
  for key in "${!seen[@]}"; do
    x=${key%,*} y=${key#*,}
    [ "$key" = 400,300 ] && continue
    [ -n "${seen[$((x + 200)),$y]:-}" ] && [ -n "${seen[$((x + 200)),$((y + 150))]:-}" ] &&
      [ -n "${seen[$x,$((y + 150))]:-}" ] && { echo "$x, $y"; return 0; }
  done
  return 1
}

declare -A seen=()
tries=1
show_demo
# Only that loss is shown again: the runner started, its own calls (tamblo
# sim) reach every corner, and the path is the square drawn from elsewhere.
# Anything else that misses a corner fails at once.
while [ -n "$missing" ] && [ "$started" = 1 ] && [ -z "$sim_missing" ] && [ "$tries" -lt 3 ] &&
  elsewhere=$(square_drawn_elsewhere); do
  echo "the cursor drew the square from ($elsewhere), not (400, 300), and missed$missing (path: ${path[*]:0:8})"
  echo "  the runner's own calls (tamblo sim) set (400, 300) first: a cursor position Wine lost; showing the demo again (try $((tries + 1)) of 3)"
  kill "$demo_pid" 2>/dev/null
  wait "$demo_pid" 2>/dev/null
  show_demo
  tries=$((tries + 1))
done
import -window root "$out/demo.png" 2>/dev/null || true
runner_alive=0
kill -0 "$demo_pid" 2>/dev/null && runner_alive=1

echo "== report"
[ "$started" = 1 ] && ok "the runner started (its host window exists)" || bad "the runner did not start"
echo "  cursor path (Wine desktop coordinates; its window is at $origin on the X screen): ${path[*]:0:12}"
if [ -z "$missing" ]; then
  ok "the cursor drew the square (400, 300)-(600, 450)$([ "$tries" -gt 1 ] && echo " (try $tries)")"
elif [ -n "$sim_missing" ]; then
  bad "the cursor never reached the corner(s)$missing of the square; the runner's own calls (tamblo sim) miss$sim_missing too"
else
  elsewhere=$(square_drawn_elsewhere) && elsewhere=", the last drawn from ($elsewhere)"
  bad "the cursor never reached the corner(s)$missing of the square ($tries $([ "$tries" = 1 ] && echo try || echo tries)$elsewhere)"
fi
if [ "$end_x" -ge 600 ] && [ "$end_x" -le 700 ] && [ "$end_y" -ge 500 ] && [ "$end_y" -le 600 ]; then
  ok "the cursor ended at ($end_x, $end_y), a random point of H600I500J700K600"
else
  bad "the cursor ended at ($end_x, $end_y), outside H600I500J700K600"
fi
expected_text=$'你好，Tamblo！\na'
[ "$notepad" == "$expected_text" ] && ok "notepad holds the typed text: $(echo "$notepad" | tr '\n' ' ')" ||
  bad "notepad holds '$(echo "$notepad" | tr '\n' '|')', not '你好，Tamblo！|a'"
[ "$clipboard" == "你好，Tamblo！" ] && ok "the clipboard holds the typed text: $clipboard" ||
  bad "the clipboard holds '$clipboard', not '你好，Tamblo！'"
if [ -s "$out/demo.png" ]; then
  ok "screenshot: $out/demo.png ($(identify -format '%wx%h' "$out/demo.png" 2>/dev/null))"
else
  bad "no screenshot was written to $out/demo.png"
fi
[ "$runner_alive" = 1 ] && echo "  the runner waits in the tray (Alt+F12 or Alt+P would stop a run)"

if [ ${#failures[@]} -gt 0 ]; then
  echo "demo: ${#failures[@]} result(s) missing" >&2
  exit 1
fi
echo "demo: every result is there"
