#!/usr/bin/env bash
# The main job: builds the runner and the tamblo tool, packs examples/demo.txt
# into the runner, runs the program under Wine (on $DISPLAY when set,
# otherwise in Xvfb) beside Wine's notepad, and reports what it did, with a
# screenshot. It checks every result and exits 1, naming what is missing,
# when one is wrong.
#
#   bash scripts/demo.sh [SCRIPT]
#
# SCRIPT (default examples/demo.txt) replaces the demo script while the
# checks stay those of the demo: a way to see the checks fail.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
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
"$tool" sim "$out/demo.exe" --time 10 | grep -E 'SetCursorPos|SetClipboardData|keybd_event|TraySet' | head -40 || true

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
[ -e "$out/prefix/.tamblo-ready" ] || echo "preparing a Wine prefix (once, about 10 s)"
wine_desktop_up "$out" --reuse-prefix --display-from 171 --use-display || die "no Wine desktop"
echo "display: $DISPLAY"
probe="$root/build/win/probe.exe"
W() { timeout 30 wine "$@" 2>/dev/null; }
wine_desktop_keep "$probe"

# One showing of the demo: notepad in front, the program started, the cursor
# sampled while it draws, then what notepad and the clipboard hold.
show_demo() {
  timeout 10 wine taskkill /f /im notepad.exe >/dev/null 2>&1 || true
  timeout -s TERM 60 wine notepad >/dev/null 2>&1 &
  W "$probe" wait Notepad 20000 >/dev/null || die "Wine's notepad did not start"
  # The demo types into the foreground window. Under load Wine can refuse
  # another process's SetForegroundWindow; a click into notepad's text does it.
  local focused=0 x y w h
  for _ in $(seq 1 10); do
    if W "$probe" focus Notepad >/dev/null; then focused=1; break; fi
    read -r x y w h < <(W "$probe" rect Notepad | tr -d '\r') || true
    [ -n "${h:-}" ] && xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    sleep 0.3
  done
  [ "$focused" = 1 ] || die "notepad did not become the foreground window"
  sleep 1  # let the new desktop settle before the script moves the cursor

  timeout -s TERM 60 wine "$out/demo.exe" >/dev/null 2>&1 &
  demo_pid=$!
  started=0
  W "$probe" wait TF_ex 20000 >/dev/null && started=1
  # The square: the cursor visits its four corners, twice, 200 ms apart.
  seen=() path=()
  local end=$(($(date +%s%N) + 4000000000))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    eval "$(xdotool getmouselocation --shell)"
    if [ -z "${seen[$X,$Y]:-}" ]; then
      seen[$X,$Y]=1
      path+=("($X, $Y)")
    fi
    sleep 0.02
  done
  sleep 1
  eval "$(xdotool getmouselocation --shell)"
  end_x=$X end_y=$Y
  notepad=""
  for _ in $(seq 1 20); do
    notepad=$(W "$probe" edit Notepad | iconv -f GBK -t UTF-8 | tr -d '\r')
    [[ "$notepad" == *$'\n'* ]] && break
    sleep 0.2
  done
  clipboard=$(W "$probe" clipboard | iconv -f GBK -t UTF-8)
  missing=""
  local corner
  for corner in 400,300 600,300 600,450 400,450; do
    [ -n "${seen[$corner]:-}" ] || missing+=" ($corner)"
  done
}

declare -A seen=()
show_demo
# Under load Wine now and then drops a program's very first cursor moves (the
# square is then drawn from wherever the cursor was). That is the desktop, not
# the script: show the demo once more, and say so.
if [ -n "$missing" ] && [ "$started" = 1 ]; then
  echo "the cursor missed the square's corners (path: ${path[*]:0:6}); showing the demo once more"
  kill "$demo_pid" 2>/dev/null
  wait "$demo_pid" 2>/dev/null
  show_demo
fi
import -window root "$out/demo.png" 2>/dev/null || true
runner_alive=0
kill -0 "$demo_pid" 2>/dev/null && runner_alive=1

echo "== report"
[ "$started" = 1 ] && ok "the runner started (its host window exists)" || bad "the runner did not start"
echo "  cursor path: ${path[*]:0:12}"
[ -z "$missing" ] && ok "the cursor drew the square (400, 300)-(600, 450)" ||
  bad "the cursor never reached the corner(s)$missing of the square"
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
