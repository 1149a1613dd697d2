#!/usr/bin/env bash
# The main job: builds the runner, packs examples/demo.txt into it, runs it
# under Wine (on $DISPLAY when set, otherwise in Xvfb) beside Wine's notepad,
# and reports what it did, with a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install_deps.sh all
jobs=$(nproc)
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build build/win -j"$jobs" >/dev/null
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j"$jobs" --target tamblo >/dev/null
out="$root/build/demo"
mkdir -p "$out"
echo "runner: build/win/tamblo.exe, $(stat -c %s build/win/tamblo.exe) bytes"
build/native/tamblo pack build/win/tamblo.exe examples/demo.txt -o "$out/demo.exe"

echo "== what the demo does, on the simulated desktop (tamblo sim)"
build/native/tamblo sim "$out/demo.exe" --time 10 | grep -E 'SetCursorPos|SetClipboardData|keybd_event|TraySet' | head -40

echo "== the demo under Wine"
export WINEPREFIX="$out/prefix" WINEARCH=win32 LC_ALL=zh_CN.UTF-8 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
  for d in $(seq 171 220); do
    if [ ! -e "/tmp/.X11-unix/X$d" ] && [ ! -e "/tmp/.X$d-lock" ]; then export DISPLAY=":$d"; break; fi
  done
  Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
  echo "display: Xvfb $DISPLAY"
fi
cleanup() {
  timeout 20 wineserver -k >/dev/null 2>&1 || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  true
}
trap cleanup EXIT
if [ ! -d "$WINEPREFIX" ]; then
  echo "preparing a Wine prefix (once)"
  WINEDLLOVERRIDES="mscoree,mshtml=" timeout 180 wineboot -i >/dev/null 2>&1
  for font in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif"; do
    timeout 60 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' /v "$font" \
      /t REG_MULTI_SZ /d "wqy-microhei.ttc,WenQuanYi Micro Hei" /f >/dev/null 2>&1
  done
  timeout 60 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  timeout 60 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1
  timeout 20 wineserver -k >/dev/null 2>&1 || true
fi
probe="$root/build/win/probe.exe"
timeout -s TERM 60 wine notepad >/dev/null 2>&1 &
timeout 30 wine "$probe" wait Notepad 20000 >/dev/null 2>&1 || true
timeout 30 wine "$probe" focus Notepad >/dev/null 2>&1 || true
sleep 1  # let the new desktop settle before the script moves the cursor
timeout -s TERM 60 wine "$out/demo.exe" >/dev/null 2>&1 &
demo_pid=$!
timeout 30 wine "$probe" wait TF_ex 20000 >/dev/null 2>&1 || true
sleep 1.2
eval "$(xdotool getmouselocation --shell)"
echo "cursor while the square is drawn: ($X, $Y)"
sleep 4
eval "$(xdotool getmouselocation --shell)"
echo "cursor at the end (a random point of H600I500J700K600): ($X, $Y)"
echo "notepad now holds: $(timeout 30 wine "$probe" edit Notepad 2>/dev/null | iconv -f GBK -t UTF-8 | tr '\r\n' '  ')"
echo "clipboard: $(timeout 30 wine "$probe" clipboard 2>/dev/null | iconv -f GBK -t UTF-8)"
import -window root "$out/demo.png"
echo "screenshot: $out/demo.png"
if kill -0 "$demo_pid" 2>/dev/null; then echo "the runner waits in the tray (Alt+F12 or Alt+P would stop a run)"; fi
kill "$demo_pid" 2>/dev/null || true
