#!/usr/bin/env bash
# End-to-end tests: packs scripts into the real runner, runs them under Wine
# in Xvfb, presses keys with xdotool and checks what changed on the desktop.
#
#   run_e2e.sh --runner tamblo.exe --probe probe.exe --tool tamblo --out DIR [SCENARIO...]
#
# Optional: --win32-test EXE (the real layer's test), --cli EXE (tamblo-cli.exe),
# --installed PREFIX (a `cmake --install` prefix whose tool packs with the
# runner it finds), --bench EXE (the colour benchmark, then latency and memory),
# --spy EXE (tamblo-spy.exe; with --cli also the recorder's scenario).
#
# A failing scenario leaves a screenshot in DIR. Exit status 1 when any fails.
set -u

RUNNER="" PROBE="" TOOL="" OUT="" WIN32_TEST="" BENCH="" CLI="" INSTALLED="" SPY=""
ONLY=()
while [ $# -gt 0 ]; do
  case "$1" in
    --runner) RUNNER=$(realpath "$2"); shift 2 ;;
    --probe) PROBE=$(realpath "$2"); shift 2 ;;
    --tool) TOOL=$(realpath "$2"); shift 2 ;;
    --out) OUT="$2"; shift 2 ;;
    --win32-test) WIN32_TEST=$(realpath "$2"); shift 2 ;;
    --bench) BENCH=$(realpath "$2"); shift 2 ;;
    --cli) CLI=$(realpath "$2"); shift 2 ;;
    --installed) INSTALLED=$(realpath "$2"); shift 2 ;;
    --spy) SPY=$(realpath "$2"); shift 2 ;;
    -*) echo "run_e2e.sh: unknown option $1" >&2; exit 2 ;;
    *) ONLY+=("$1"); shift ;;
  esac
done
if [ -z "$RUNNER" ] || [ -z "$PROBE" ] || [ -z "$TOOL" ] || [ -z "$OUT" ]; then
  echo "usage: run_e2e.sh --runner EXE --probe EXE --tool TAMBLO --out DIR [SCENARIO...]" >&2
  exit 2
fi

HERE=$(cd "$(dirname "$0")" && pwd)
"$HERE/../../scripts/install_deps.sh" wine || { echo "e2e: cannot install Wine, Xvfb and xdotool" >&2; exit 1; }

mkdir -p "$OUT"
OUT=$(realpath "$OUT")
WORK="$OUT/work"
rm -rf "$WORK"
mkdir -p "$WORK"

# The Wine desktop: our own Xvfb display, a fresh prefix, a persistent server.
source "$HERE/../../scripts/wine_desktop.sh"
cleanup() {
  [ -n "${RUNNER_PID:-}" ] && kill "$RUNNER_PID" 2>/dev/null
  wine_desktop_down
  wait 2>/dev/null
}
trap cleanup EXIT

W() { timeout 60 wine "$@" 2>/dev/null; }
elapsed() { awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }

START=$(date +%s.%N)
echo "e2e: preparing a Wine prefix"
wine_desktop_up "$WORK" --display-from 91 || exit 1
wine_desktop_keep "$PROBE"
echo "e2e: prefix ready on display $DISPLAY in $(elapsed "$START") s"

# ---- helpers ----

PASSED=0 FAILED=0 CURRENT="" CURRENT_FAILED=0
FAILED_NAMES=()

fail() {
  echo "    FAIL: $*"
  CURRENT_FAILED=1
}

check_eq() {  # what expected actual
  if [ "$2" == "$3" ]; then echo "    ok: $1"; else fail "$1: expected '$2', got '$3'"; fi
}

cursor() {
  eval "$(xdotool getmouselocation --shell)"
  echo "$X,$Y"
}

utf8() { iconv -f GBK -t UTF-8 2>/dev/null; }

pack() {  # name script-text -> path of the packaged runner
  printf '%s' "$2" >"$WORK/$1.txt"
  "$TOOL" pack "$RUNNER" "$WORK/$1.txt" -o "$WORK/$1.exe" 2>>"$WORK/pack.log" || return 1
  echo "$WORK/$1.exe"
}

start_runner() {  # exe [seconds it may live, default 120]
  timeout -s TERM "${2:-120}" wine "$1" >/dev/null 2>&1 &
  RUNNER_PID=$!
  # Ready once its host window exists.
  W "$PROBE" wait TF_ex 10000 || fail "runner did not start"
  sleep 0.2
}

runner_alive() { kill -0 "$RUNNER_PID" 2>/dev/null; }

stop_runner() {
  if [ -n "${RUNNER_PID:-}" ]; then
    kill "$RUNNER_PID" 2>/dev/null
    for _ in $(seq 1 40); do runner_alive || break; sleep 0.05; done
    wait "$RUNNER_PID" 2>/dev/null
  fi
  RUNNER_PID=""
}

home_cursor() {  # x y: put the cursor somewhere known before a scenario
  # Wine can ignore a move that comes right after one of its own: repeat it.
  for _ in $(seq 1 20); do
    xdotool mousemove "$1" "$2"
    sleep 0.15
    [ "$(cursor)" == "$1,$2" ] && return
  done
}

# The tray icon: the first pixel of the icon's blue in the notification area.
tray_icon_at() {
  import -window root png:- 2>/dev/null | convert - -crop 400x60+880+964 txt:- 2>/dev/null |
    awk -F'[,: ]+' '/#2B6CD9/ { print $1 + 880 + 3, $2 + 964 + 3; exit }'
}

run_scenario() {
  local name=$1
  if [ ${#ONLY[@]} -gt 0 ] && [[ ! " ${ONLY[*]} " == *" $name "* ]]; then return; fi
  CURRENT=$name CURRENT_FAILED=0
  echo "  $name"
  local t0; t0=$(date +%s.%N)
  "scenario_$name"
  if [ "$CURRENT_FAILED" != 0 ]; then
    import -window root "$OUT/failed-$name.png" 2>/dev/null
    echo "    screenshot: $OUT/failed-$name.png"
  fi
  stop_runner
  timeout 10 wine taskkill /f /im notepad.exe >/dev/null 2>&1
  if [ "$CURRENT_FAILED" == 0 ]; then PASSED=$((PASSED + 1)); else FAILED=$((FAILED + 1)); FAILED_NAMES+=("$name"); fi
  echo "    ($(elapsed "$t0") s)"
}

# ---- scenarios ----

scenario_auto_start_once() {
  local exe
  exe=$(pack auto "[自启动]<无>
演示
鼠标偏移[X300Y300]
鼠标偏移[X7Y3]
结束
") || { fail "cannot pack the script"; return; }
  home_cursor 500 500
  start_runner "$exe"
  sleep 2
  # The first line is skipped; the section runs once and never again.
  check_eq "cursor after the automatic start" "507,503" "$(cursor)"
}

scenario_ctrl_f5_starts_ctrl_f6_stops() {
  local exe
  exe=$(pack startstop "[CTRL+F5]<CTRL+F6>
演示
x
鼠标移至[X100Y100]
延时[3]秒
鼠标移至[X200Y200]
结束
") || { fail "cannot pack the script"; return; }
  home_cursor 600 600
  start_runner "$exe"
  check_eq "nothing before the hotkey" "600,600" "$(cursor)"
  xdotool key ctrl+F5
  sleep 0.6
  check_eq "started by Ctrl+F5" "100,100" "$(cursor)"
  xdotool key ctrl+F6
  sleep 3.2
  check_eq "stopped by Ctrl+F6 during the delay" "100,100" "$(cursor)"
  runner_alive || fail "runner ended"
}

scenario_alt_p_stops() {
  local exe
  exe=$(pack altp "[F10]<无>
演示
x
鼠标移至[X120Y130]
延时[3]秒
鼠标移至[X220Y230]
结束
") || { fail "cannot pack the script"; return; }
  home_cursor 600 600
  start_runner "$exe"
  # F10 without a modifier starts.
  xdotool key F10
  sleep 0.6
  check_eq "started by F10" "120,130" "$(cursor)"
  xdotool key alt+p
  sleep 3.2
  check_eq "stopped by Alt+P" "120,130" "$(cursor)"
}

scenario_nested_run() {
  local exe
  exe=$(pack nested "[CTRL+F5]<CTRL+F6>
演示
x
鼠标偏移[X10Y0]
延时[2]秒
鼠标偏移[X0Y10]
结束
") || { fail "cannot pack the script"; return; }
  home_cursor 500 500
  start_runner "$exe"
  xdotool key ctrl+F5
  sleep 0.5
  xdotool key ctrl+F5
  sleep 0.4
  check_eq "two runs started" "520,500" "$(cursor)"
  sleep 3.5
  # The nested run finishes; the outer run ends after it without its last line.
  check_eq "only the nested run finished" "520,510" "$(cursor)"
}

scenario_cursor_statements() {
  local exe
  exe=$(pack cursor "[CTRL+F5]<无>
演示
x
鼠标移至[X100Y200]
鼠标偏移[X50Y-20]
延时[1500]毫秒
范围(H600I600J700K650)
结束
") || { fail "cannot pack the script"; return; }
  home_cursor 900 900
  start_runner "$exe"
  xdotool key ctrl+F5
  sleep 0.7
  check_eq "鼠标移至 then 鼠标偏移" "150,180" "$(cursor)"
  sleep 1.5
  local at x y
  at=$(cursor)
  x=${at%,*} y=${at#*,}
  if [ "$x" -ge 600 ] && [ "$x" -le 700 ] && [ "$y" -ge 600 ] && [ "$y" -le 650 ]; then
    echo "    ok: 范围 put the cursor at $at"
  else
    fail "范围 put the cursor at $at, outside H600I600J700K650"
  fi
}

# Makes notepad the foreground window. Under load Wine can refuse another
# process's SetForegroundWindow; a click into notepad's text then does it.
focus_notepad() {
  local x y w h
  for _ in $(seq 1 10); do
    W "$PROBE" focus Notepad && return 0
    read -r x y w h < <(W "$PROBE" rect Notepad | tr -d '\r')
    [ -n "$h" ] && xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
    sleep 0.3
  done
  fail "notepad did not become the foreground window"
  return 1
}

open_notepad() {
  timeout -s TERM 60 wine notepad >/dev/null 2>&1 &
  W "$PROBE" wait Notepad 10000 || { fail "notepad did not start"; return 1; }
  sleep 0.5
  focus_notepad
}

scenario_type_text_into_notepad() {
  local exe
  exe=$(pack typing "[CTRL+F5]<无>
演示
x
输入文字[你好Tamblo]
结束
") || { fail "cannot pack the script"; return; }
  start_runner "$exe"
  open_notepad || return
  focus_notepad || return
  xdotool key ctrl+F5
  sleep 1.2
  check_eq "clipboard" "你好Tamblo" "$(W "$PROBE" clipboard | utf8)"
  check_eq "notepad text" "你好Tamblo" "$(wait_for notepad_text_utf8 "你好Tamblo" 4)"
}

notepad_text() { W "$PROBE" edit Notepad; }
notepad_text_utf8() { W "$PROBE" edit Notepad | utf8; }

scenario_keyboard_into_notepad() {
  local exe
  # The hotkey's Ctrl may still be down when the run starts: the first key
  # waits for it to be released, or it would arrive as Ctrl+A.
  exe=$(pack keys "[CTRL+F5]<无>
演示
x
延时[300]毫秒
键盘[A]单击
键盘[SHIFT]按下
键盘[B]单击
键盘[SHIFT]弹起
键盘[7]单击
结束
") || { fail "cannot pack the script"; return; }
  start_runner "$exe"
  open_notepad || return
  focus_notepad || return
  xdotool key ctrl+F5
  check_eq "notepad text" "aB7" "$(wait_for notepad_text "aB7" 4)"
}

scenario_conversion_error_is_silent() {
  local exe
  exe=$(pack converr "[CTRL+F5]<无>
演示
x
延时[1.5]秒
鼠标移至[X10Y10]
结束
") || { fail "cannot pack the script"; return; }
  home_cursor 640 640
  start_runner "$exe"
  local before after
  before=$(W "$PROBE" visible | sort)
  xdotool key ctrl+F5
  sleep 1
  after=$(W "$PROBE" visible | sort)
  check_eq "no window shown" "$before" "$after"
  check_eq "the run ended before moving the cursor" "640,640" "$(cursor)"
  runner_alive || fail "runner ended"
}

scenario_plain_runner_tray_and_quit() {
  cp "$RUNNER" "$WORK/plain.exe"
  start_runner "$WORK/plain.exe"
  local icon=""
  for _ in $(seq 1 20); do
    icon=$(tray_icon_at)
    [ -n "$icon" ] && break
    sleep 0.2
  done
  if [ -z "$icon" ]; then fail "no tray icon"; return; fi
  echo "    ok: tray icon at $icon"
  # 退出Tamblo is the menu's last item.
  xdotool mousemove ${icon% *} ${icon#* } click 3
  sleep 0.6
  xdotool key Up Return
  for _ in $(seq 1 40); do runner_alive || break; sleep 0.1; done
  if runner_alive; then fail "the runner did not quit from its menu"; else echo "    ok: quit from the menu"; fi
  sleep 0.3
  if [ -n "$(tray_icon_at)" ]; then fail "tray icon still shown"; else echo "    ok: tray icon removed"; fi
}

scenario_key_trigger() {
  local exe
  exe=$(pack keytrigger "[CTRL+F5]<无>
演示
x
鼠标移至[X100Y100]
当单击(K)跳到语句[5]
鼠标移至[X1Y1]
鼠标移至[X200Y200]
结束
") || { fail "cannot pack the script"; return; }
  start_runner "$exe"
  xdotool key ctrl+F5
  sleep 1.2
  check_eq "waiting for K" "100,100" "$(cursor)"
  xdotool key k
  sleep 0.9
  check_eq "K released the trigger, which jumped" "200,200" "$(cursor)"
}

scenario_time_trigger_waiting() {
  local at exe
  at=$(date -d '+4 seconds' +%H:%M:%S)
  exe=$(pack timetrigger "[CTRL+F5]<无>
演示
x
鼠标移至[X100Y100]
当时间($at)每天等待条件跳到语句[5]
鼠标移至[X1Y1]
鼠标移至[X300Y300]
结束
") || { fail "cannot pack the script"; return; }
  start_runner "$exe"
  xdotool key ctrl+F5
  sleep 1
  check_eq "waiting for $at" "100,100" "$(cursor)"
  sleep 4.5
  check_eq "fired at $at and jumped" "300,300" "$(cursor)"
}

scenario_file_condition() {
  local dir="$WORK/files" exe
  mkdir -p "$dir" && touch "$dir/yes.txt"
  local win="Z:${dir//\//\\}"
  win="Z:$(echo "$dir" | sed 's#/#\\#g')"
  exe=$(pack filecond "[CTRL+F5]<无>
演示
x
当<符合条件>存在文件($win\yes.txt)跳到语句[4]
鼠标移至[X1Y1]
当<不符合>存在文件($win\no.txt)跳到语句[6]
鼠标移至[X2Y2]
当<符合条件>存在文件($win)跳到语句[9]
鼠标偏移[X300Y300]
结束
") || { fail "cannot pack the script"; return; }
  home_cursor 500 500
  start_runner "$exe"
  xdotool key ctrl+F5
  sleep 0.8
  # Both conditions jump; the directory is no file, so the last does not.
  check_eq "file conditions" "800,800" "$(cursor)"
}

notepad_title() { W "$PROBE" visible | utf8 | tr -d '\r' | awk -F'\t' '$1 == "Notepad" { print $2; exit }'; }

scenario_notepad_conditions() {
  open_notepad || return
  local title exe
  title=$(notepad_title)
  [ -n "$title" ] || { fail "no notepad title"; return; }
  echo "    notepad's title: $title"
  exe=$(pack notepadcond "[CTRL+F5]<无>
演示
x
当<符合条件>存在进程(NOTEPAD.EXE)跳到语句[4]
鼠标移至[X1Y1]
当<符合条件>存在窗口标题(${title: -3})跳到语句[6]
鼠标移至[X2Y2]
当<符合条件>存在进程(notepad)跳到语句[9]
鼠标偏移[X100Y100]
结束
") || { fail "cannot pack the script"; return; }
  home_cursor 500 500
  start_runner "$exe"
  xdotool key ctrl+F5
  sleep 0.8
  check_eq "process and title conditions" "600,600" "$(cursor)"
}

# Polls FUNCTION until it prints EXPECTED or SECONDS pass; prints the last output.
wait_for() {
  local fn=$1 expected=$2 seconds=$3 got=""
  local end=$(($(date +%s%N) + seconds * 1000000000))
  while :; do
    got=$($fn)
    [ "$got" == "$expected" ] && break
    [ "$(date +%s%N)" -ge "$end" ] && break
    sleep 0.1
  done
  echo "$got"
}

scenario_title_window_and_kill_process() {
  open_notepad || return
  local title exe
  title=$(notepad_title)
  exe=$(pack titlewindow "[CTRL+F5]<无>
演示
x
标题窗口[$title]隐藏
延时[3000]毫秒
标题窗口[$title]显示
延时[3000]毫秒
结束进程[notepad.exe]
结束
") || { fail "cannot pack the script"; return; }
  start_runner "$exe"
  xdotool key ctrl+F5
  check_eq "hidden" "" "$(wait_for notepad_title "" 2)"
  check_eq "shown again" "$title" "$(wait_for notepad_title "$title" 4)"
  local gone=1
  for _ in $(seq 1 60); do W "$PROBE" wait Notepad 0 || { gone=0; break; }; sleep 0.1; done
  if [ "$gone" == 0 ]; then echo "    ok: notepad terminated"; else fail "notepad still runs"; fi
}

scenario_colour_conditions() {
  # The desktop's colour at a point, read from a screenshot, as BBGGRR.
  local rgb bgr exe
  home_cursor 10 10
  rgb=$(import -window root png:- | convert - -crop 1x1+640+300 txt:- | awk '/^0,0:/ { print $3; exit }')
  bgr="${rgb:5:2}${rgb:3:2}${rgb:1:2}"
  echo "    desktop colour at (640,300): $rgb, as colour text $bgr"
  exe=$(pack colourcond "[CTRL+F5]<无>
演示
x
当<符合条件>点坐标(X640Y300){$bgr}跳到语句[4]
鼠标移至[X1Y1]
当<符合条件>范围(H620I280J700K350){$bgr}移至颜色出现的点跳到语句[6]
鼠标移至[X2Y2]
延时[1]秒
当<符合条件>点坐标(当前坐标){$bgr}跳到语句[9]
鼠标移至[X4Y4]
鼠标偏移[X5Y5]
结束
") || { fail "cannot pack the script"; return; }
  start_runner "$exe"
  xdotool key ctrl+F5
  sleep 0.6
  check_eq "the range condition moved the cursor to the first point" "620,280" "$(cursor)"
  sleep 1
  check_eq "the point under the cursor matched and jumped" "625,285" "$(cursor)"
}

winpath() { echo "Z:$(echo "$1" | tr '/' '\\')"; }

scenario_message_box_waits() {
  local exe
  exe=$(pack msgbox "[CTRL+F5]<无>
演示
x
弹出信息[你好，世界]
鼠标移至[X100Y100]
结束
") || { fail "cannot pack the script"; return; }
  home_cursor 600 600
  start_runner "$exe"
  xdotool key ctrl+F5
  sleep 1
  local box
  box=$(W "$PROBE" visible | utf8 | tr -d '\r' | awk -F'\t' '$1 == "#32770" { print $2; exit }')
  check_eq "a message box captioned 提醒！" "提醒！" "$box"
  check_eq "the run waits for it" "600,600" "$(cursor)"
  import -window root "$OUT/message-box.png"
  echo "    screenshot: $OUT/message-box.png"
  W "$PROBE" close "#32770"
  sleep 0.8
  check_eq "the run went on after it closed" "100,100" "$(cursor)"
}

scenario_splash_window() {
  local exe
  exe=$(pack splash "[CTRL+F5]<无>
演示
x
溅射信息[欢迎]1500
鼠标移至[X100Y100]
结束
") || { fail "cannot pack the script"; return; }
  home_cursor 600 600
  start_runner "$exe"
  xdotool key ctrl+F5
  sleep 0.8
  check_eq "the run waits while it shows" "600,600" "$(cursor)"
  local rect text_width
  rect=$(W "$PROBE" rect TF_js | tr -d '\r')
  text_width=$(W "$PROBE" textwidth "$(printf '欢迎' | iconv -f UTF-8 -t GBK | xxd -p)" | tr -d '\r')
  import -window root "$OUT/splash.png"
  echo "    splash window: $rect (left top width height); text width $text_width; screenshot $OUT/splash.png"
  read -r left top width height <<<"$rect"
  check_eq "height" "41" "$height"
  check_eq "width = text width + 10" "$((text_width + 10))" "$width"
  check_eq "centred" "$(((1280 - width) / 2)) $(((1024 - 41) / 2))" "$left $top"
  sleep 1.8
  check_eq "the run resumed after it closed" "100,100" "$(cursor)"
  W "$PROBE" wait TF_js 0 && fail "the splash window is still there"
}

scenario_delete_files() {
  local dir="$WORK/del" exe
  mkdir -p "$dir"
  touch "$dir/plain.txt" "$dir/a.log" "$dir/b.log" "$dir/keep.txt"
  exe=$(pack delete "[CTRL+F5]<无>
演示
x
删除文件[$(winpath "$dir")\plain.txt]
删除文件[$(winpath "$dir")\*.log]
结束
") || { fail "cannot pack the script"; return; }
  start_runner "$exe"
  xdotool key ctrl+F5
  sleep 2
  check_eq "files left" "keep.txt" "$(ls "$dir" | tr '\n' ' ' | sed 's/ $//')"
}

scenario_open_file_and_shortcut() {
  local dir="$WORK/open" exe
  mkdir -p "$dir"
  printf 'echo one > %s\\out1.txt\r\n' "$(winpath "$dir")" >"$dir/w1.bat"
  printf 'echo two > %s\\out2.txt\r\n' "$(winpath "$dir")" >"$dir/w2.bat"
  W "$PROBE" mklink "$(winpath "$dir")\w2.lnk" "$(winpath "$dir")\w2.bat" || fail "cannot make the shortcut"
  exe=$(pack openfile "[CTRL+F5]<无>
演示
x
打开文件[$(winpath "$dir")\w1.bat]
打开文件[$(winpath "$dir")\w2.lnk]
结束
") || { fail "cannot pack the script"; return; }
  start_runner "$exe"
  xdotool key ctrl+F5
  for _ in $(seq 1 50); do [ -e "$dir/out1.txt" ] && [ -e "$dir/out2.txt" ] && break; sleep 0.2; done
  [ -e "$dir/out1.txt" ] && echo "    ok: the .bat ran" || fail "the .bat did not run"
  [ -e "$dir/out2.txt" ] && echo "    ok: the .lnk was resolved and its target ran" || fail "the .lnk target did not run"
}

scenario_information_dialog() {
  local exe
  exe=$(pack info "[CTRL+F5]<CTRL+F6>
信息演示
//30951486270938154260973186{测试作者}
//30951486270938154260973187{这是使用说明：按 Ctrl+F5 开始，Ctrl+F6 停止。}
删除文件[C:\不存在.txt]
结束
") || { fail "cannot pack the script"; return; }
  start_runner "$exe"
  local icon=""
  for _ in $(seq 1 20); do icon=$(tray_icon_at); [ -n "$icon" ] && break; sleep 0.2; done
  [ -n "$icon" ] || { fail "no tray icon"; return; }
  xdotool mousemove ${icon% *} ${icon#* } click 1
  W "$PROBE" wait TF_msge 5000 || { fail "the information dialog did not open"; return; }
  sleep 0.6
  local rect title
  rect=$(W "$PROBE" rect TF_msge | tr -d '\r')
  title=$(W "$PROBE" visible | utf8 | tr -d '\r' | awk -F'\t' '$1 == "TF_msge" { print $2; exit }')
  check_eq "caption" "ZirbTamblo相关信息" "$title"
  import -window root "$OUT/information-dialog.png"
  read -r left top width height <<<"$rect"
  convert "$OUT/information-dialog.png" -crop "${width}x${height}+${left}+${top}" "$OUT/information-dialog-crop.png"
  echo "    screenshot: $OUT/information-dialog.png (dialog $rect)"
  local red
  red=$(convert "$OUT/information-dialog-crop.png" txt:- | grep -c '#FF0000')
  [ "$red" -gt 20 ] && echo "    ok: the unsafe row is drawn in red ($red pixels)" || fail "no red row ($red red pixels)"
  # A second click while it is open does nothing.
  xdotool mousemove ${icon% *} ${icon#* } click 1
  sleep 0.5
  check_eq "one dialog" "1" "$(W "$PROBE" visible | grep -c TF_msge)"
  W "$PROBE" close TF_msge
  sleep 0.5
  W "$PROBE" wait TF_msge 0 && fail "the dialog did not close"
  runner_alive || fail "runner ended"
}

# Opens the information dialog with a left click on the tray icon; sets ICON.
open_information_dialog() {
  ICON=""
  for _ in $(seq 1 20); do ICON=$(tray_icon_at); [ -n "$ICON" ] && break; sleep 0.2; done
  [ -n "$ICON" ] || { fail "no tray icon"; return 1; }
  xdotool mousemove ${ICON% *} ${ICON#* } click 1
  W "$PROBE" wait TF_msge 5000 || { fail "the information dialog did not open"; return 1; }
  sleep 0.6
}

# 关闭 has the keyboard focus when the dialog shows: Enter, pressed on the
# desktop, reaches the dialog and closes it; the next click opens it again.
scenario_information_dialog_enter_closes() {
  local exe
  exe=$(pack infoenter "[CTRL+F5]<CTRL+F6>
回车关闭
x
鼠标移至[X100Y100]
结束
") || { fail "cannot pack the script"; return; }
  start_runner "$exe"
  open_information_dialog || return
  import -window root "$OUT/information-dialog-focus.png"
  echo "    screenshot: $OUT/information-dialog-focus.png"
  xdotool key Return
  local closed=1
  for _ in $(seq 1 20); do W "$PROBE" wait TF_msge 0 || { closed=0; break; }; sleep 0.1; done
  if [ "$closed" == 0 ]; then echo "    ok: Enter closed the dialog"; else fail "Enter did not close the dialog"; fi
  runner_alive || fail "runner ended"
  xdotool mousemove ${ICON% *} ${ICON#* } click 1
  W "$PROBE" wait TF_msge 5000 && echo "    ok: the next click opens it again" || fail "the dialog did not open again"
  W "$PROBE" close TF_msge
}

# 退出Tamblo from the tray menu while the dialog is open ends the program
# from inside the dialog's modal loop.
scenario_quit_while_information_dialog_open() {
  local exe
  exe=$(pack infoquit "[CTRL+F5]<CTRL+F6>
对话框中退出
x
鼠标移至[X100Y100]
结束
") || { fail "cannot pack the script"; return; }
  start_runner "$exe"
  open_information_dialog || return
  xdotool mousemove ${ICON% *} ${ICON#* } click 3
  sleep 0.6
  xdotool key Up Return
  for _ in $(seq 1 40); do runner_alive || break; sleep 0.1; done
  if runner_alive; then fail "the runner did not quit"; else echo "    ok: the program ended"; fi
  W "$PROBE" wait TF_msge 0 && fail "the dialog is still there"
  sleep 0.3
  if [ -n "$(tray_icon_at)" ]; then fail "tray icon still shown"; else echo "    ok: tray icon removed"; fi
}

scenario_windows_cli() {
  # The Windows build of the tamblo command packs the same bytes as the native one.
  cp "$HERE/../../examples/demo.txt" "$WORK/cli.txt"
  W "$CLI" pack "$(winpath "$RUNNER")" "$(winpath "$WORK/cli.txt")" -o "$(winpath "$WORK/cli-win.exe")" >/dev/null
  "$TOOL" pack "$RUNNER" "$WORK/cli.txt" -o "$WORK/cli-native.exe" 2>/dev/null
  if cmp -s "$WORK/cli-win.exe" "$WORK/cli-native.exe"; then echo "    ok: same package"; else fail "the packages differ"; fi
  W "$CLI" check "$(winpath "$HERE/../../examples/traps.txt")" >/dev/null
  check_eq "check's exit status for a script with errors" "1" "$?"
  check_eq "tamblo-cli.exe --version" "$("$TOOL" --version)" "$(W "$CLI" --version | tr -d '\r')"
  # A full disk on standard output is the C library's ENOSPC (28), which is
  # not Windows error 28 ("The printer is out of paper").
  local full
  full=$(timeout 60 wine "$CLI" sim "$(winpath "$WORK/cli.txt")" --time 1 2>&1 >/dev/full | tr -d '\r')
  check_eq "a full standard output" "tamblo：写标准输出出错：磁盘已满" "$full"
}

# The Windows tool takes Chinese paths and prints them as they were given,
# with the system's own messages readable: its arguments come from the wide
# command line, its file calls are the wide ones. Wine decodes the Unix
# arguments in the locale's character set, so the tool runs here with a
# zh_CN.UTF-8 locale built for it (LOCPATH); without one the arguments
# arrive garbled before the tool sees them.
scenario_windows_cli_chinese_paths() {
  local loc="$WORK/locale"
  mkdir -p "$loc"
  if ! localedef -i zh_CN -f UTF-8 "$loc/zh_CN.UTF-8" >/dev/null 2>&1 && [ ! -e "$loc/zh_CN.UTF-8/LC_CTYPE" ]; then
    fail "cannot build the zh_CN.UTF-8 locale (the locales package is missing?)"
    return
  fi
  mkdir -p "$WORK/目录"
  printf '%s' "[F5]<F6>
主
x
延迟[5]秒
结束
" >"$WORK/目录/陷阱.txt"
  cli() { (cd "$WORK" && LOCPATH="$loc" timeout 60 wine "$CLI" "$@" 2>"$WORK/cli-err.txt" | tr -d '\r'); }
  local found
  found=$(cli check 目录/陷阱.txt | grep T010)
  check_eq "check names the line by the path as given" \
    "目录/陷阱.txt:4: 警告 T010: 这一行不匹配任何语句关键字，也不是标签或注释：运行时什么也不做" "$found"
  cli check 目录/没有.txt >/dev/null
  local err
  err=$(tr -d '\r' <"$WORK/cli-err.txt")
  check_eq "a missing file: the path and the system's message" "tamblo check：目录/没有.txt：无法打开：系统错误 2 (" \
    "${err%%(*}("
  if iconv -f UTF-8 -t UTF-8 <<<"$err" >/dev/null 2>&1 && [[ "$err" != *$'\xef\xbf\xbd'* ]]; then
    echo "    ok: the system's message is readable UTF-8: $err"
  else
    fail "the system's message is not clean UTF-8: $err"
  fi
  # The runner is found next to the tool; the output has the Chinese name.
  cli pack 目录/陷阱.txt -o 目录/程序.exe >/dev/null
  err=$(tr -d '\r' <"$WORK/cli-err.txt")
  check_eq "pack says what it wrote" "tamblo pack：已写出 目录/程序.exe" "${err%%（*}"
  "$TOOL" pack --runner "$(dirname "$CLI")/tamblo.exe" "$WORK/目录/陷阱.txt" -o "$WORK/native.exe" 2>/dev/null
  if cmp -s "$WORK/目录/程序.exe" "$WORK/native.exe"; then echo "    ok: 目录/程序.exe is the native tool's package"; else fail "目录/程序.exe is missing or differs"; fi
  cli unpack 目录/程序.exe -o 目录/取出.txt >/dev/null
  "$TOOL" unpack "$WORK/native.exe" -o "$WORK/native.txt" 2>/dev/null
  if cmp -s "$WORK/目录/取出.txt" "$WORK/native.txt"; then echo "    ok: unpack wrote 目录/取出.txt"; else fail "目录/取出.txt is missing or differs"; fi
}

# A program packed by an installed tool that found its runner by itself.
scenario_installed_tool_packs() {
  printf '%s' "[自启动]<无>
安装
x
鼠标移至[X321Y234]
结束
" >"$WORK/installed.txt"
  (cd "$WORK" && "$INSTALLED/bin/tamblo" pack installed.txt -o installed.exe 2>>"$WORK/pack.log") ||
    { fail "the installed tool did not pack"; return; }
  home_cursor 500 500
  start_runner "$WORK/installed.exe"
  check_eq "cursor moved by the program" "321,234" "$(wait_for cursor "321,234" 3)"
}

# A program signed after pack (a throwaway certificate) still runs its script:
# the runner finds the package before the certificate table.
scenario_signed_program_runs() {
  local exe
  exe=$(pack signed "[自启动]<无>
签名
x
鼠标移至[X333Y222]
结束
") || { fail "cannot pack the script"; return; }
  openssl req -x509 -newkey rsa:2048 -nodes -keyout "$WORK/sign-key.pem" -out "$WORK/sign-cert.pem" \
    -subj /CN=Test -days 2 >/dev/null 2>&1 || { fail "openssl cannot make a certificate"; return; }
  osslsigncode sign -certs "$WORK/sign-cert.pem" -key "$WORK/sign-key.pem" -in "$exe" \
    -out "$WORK/signed-program.exe" >/dev/null 2>&1 || { fail "osslsigncode cannot sign"; return; }
  osslsigncode verify -CAfile "$WORK/sign-cert.pem" -in "$WORK/signed-program.exe" >/dev/null 2>&1 &&
    echo "    ok: the signature verifies" || fail "the signature does not verify"
  home_cursor 500 500
  start_runner "$WORK/signed-program.exe"
  check_eq "cursor moved by the signed program" "333,222" "$(wait_for cursor "333,222" 3)"
}

# A packaged runner looping for SOAK_SECONDS (default 60) under hotkeys pressed
# at random intervals; it must stay alive, answer Alt+P, and not grow.
scenario_soak() {
  local seconds=${SOAK_SECONDS:-60} exe
  exe=$(pack soak "[CTRL+F5]<CTRL+F6>
浸泡
x
鼠标移至[X300Y300]
返回脚本第(5)[20]
鼠标偏移[X1Y1]
延时[20]毫秒
当<符合条件>范围(H0I0J50K50){FFFFFF}跳到语句[10]
当<符合条件>点坐标(X5Y5){000000}跳到语句[10]
运行脚本[子]
跳到语句[4]
结束
子
s
鼠标偏移[X-1Y0]
延时[10]毫秒
结束
") || { fail "cannot pack the script"; return; }
  start_runner "$exe" $((seconds + 120))
  local before after
  before=$(W "$PROBE" mem soak.exe | tr -d '\r')
  xdotool key ctrl+F5
  local end=$(($(date +%s) + seconds)) presses=0
  while [ "$(date +%s)" -lt "$end" ]; do
    sleep "0.$((RANDOM % 9 + 1))"
    case $((RANDOM % 5)) in
      0) xdotool key ctrl+F6 ;;
      1) xdotool key alt+p ;;
      *) xdotool key ctrl+F5 ;;
    esac
    presses=$((presses + 1))
    runner_alive || { fail "the runner died after $presses presses"; return; }
  done
  xdotool key ctrl+F5
  sleep 1
  xdotool key alt+p
  sleep 1
  local a b
  a=$(cursor)
  sleep 1
  b=$(cursor)
  check_eq "stopped by Alt+P after $presses random presses in $seconds s" "$a" "$b"
  runner_alive && echo "    ok: the runner is alive" || fail "the runner ended"
  after=$(W "$PROBE" mem soak.exe | tr -d '\r')
  echo "    memory at the start: $before"
  echo "    memory at the end:   $after"
  local p0 p1
  p0=$(echo "$before" | sed -n 's/.*pagefile \([0-9]*\).*/\1/p')
  p1=$(echo "$after" | sed -n 's/.*pagefile \([0-9]*\).*/\1/p')
  if [ -n "$p0" ] && [ -n "$p1" ] && [ "$p1" -le $((p0 + 1048576)) ]; then
    echo "    ok: committed memory grew by $((p1 - p0)) bytes"
  else
    fail "committed memory grew from $p0 to $p1"
  fi
}

# The start hotkey held down: a burst of start messages nests runs up to the
# bound; the runner survives and its hotkeys keep working.
scenario_start_hotkey_burst() {
  local exe
  exe=$(pack burst "[CTRL+F5]<CTRL+F6>
连发
x
延时[3]秒
鼠标偏移[X1Y0]
结束
") || { fail "cannot pack the script"; return; }
  home_cursor 100 100
  start_runner "$exe"
  xdotool key --repeat 100 --delay 15 ctrl+F5
  sleep 1
  runner_alive || { fail "the runner died in the burst"; return; }
  echo "    ok: alive after 100 start presses"
  xdotool key alt+p
  sleep 4
  home_cursor 100 100
  xdotool key ctrl+F5
  sleep 3.6
  check_eq "a start after the burst runs once" "101,100" "$(cursor)"
}

scenario_win32_layer() {
  local output
  # About 20 s: an OpenClipboard of another program can wait 5 s on Wine's
  # X11 clipboard sync (twice a run here).
  output=$(timeout 180 wine "$WIN32_TEST" 2>/dev/null)
  local rc=$?
  echo "$output" | utf8 | sed 's/^/    /'
  [ "$rc" == 0 ] || fail "win32 layer test exited with $rc"
}

# ---- the authoring tools ----

# The probe's target window: frame at (200, 150), 600 x 400; its left field
# has the colour text 2A5F7B, its right field F08010. It logs what it receives.
TARGET_PID=""
start_target() {  # log file
  : >"$1"
  timeout -s TERM 300 wine "$PROBE" target "$(winpath "$1")" >/dev/null 2>&1 &
  TARGET_PID=$!
  W "$PROBE" wait TambloTarget 10000 || { fail "the target window did not open"; return 1; }
  sleep 0.3
}
stop_target() {
  W "$PROBE" close TambloTarget
  [ -n "$TARGET_PID" ] && { wait "$TARGET_PID" 2>/dev/null; TARGET_PID=""; }
}
focus_target() {
  for _ in $(seq 1 10); do W "$PROBE" focus TambloTarget && return 0; sleep 0.3; done
  fail "the target window did not become the foreground window"
  return 1
}

# Checks a statement line (code page 936) inside a complete script (written
# as UTF-8, which the tool converts): no error, no warning.
check_line_clean() {  # what line
  printf '[CTRL+F5]<CTRL+F6>\r\n检查\r\n// 首行\r\n%s\r\n结束\r\n' "$(printf '%s' "$2" | utf8)" >"$WORK/line.txt"
  local report
  report=$("$TOOL" check --quiet "$WORK/line.txt" 2>&1)
  if [ $? == 0 ] && [[ $report == *"0 个错误，0 个警告"* ]]; then
    echo "    ok: $1 checks clean"
  else
    fail "$1 does not check clean: $report"
  fi
}

spy_texts() { W "$PROBE" texts TambloSpy | utf8 | tr -d '\r'; }
# 1 point, 2 colour, 3 title, 4 class, 5 relative, 6 window place, 7 process, 8 status
spy_line() { spy_texts | sed -n "${1}p"; }

scenario_spy_shows_and_copies() {
  spy_shows_and_copies
  W "$PROBE" close TambloSpy
  stop_target
}
spy_shows_and_copies() {
  start_target "$WORK/spy-target.log" || return
  mkdir -p "$WORK/spy-recordings"
  rm -f "$WORK/spy-recordings/"*
  # ASCII names: this Wine cannot make a file whose name is Chinese (no
  # generated Unix locale to hold it), so the default 录制1.txt is not used.
  timeout -s TERM 300 wine "$SPY" --dir "$(winpath "$WORK/spy-recordings")" --name take >/dev/null 2>&1 &
  local spy_pid=$!
  W "$PROBE" wait TambloSpy 10000 || { fail "the spy did not open"; kill "$spy_pid"; return; }
  focus_target || return
  local x y colour relx rely shot rgb
  for point in "300 250 2A5F7B" "640 300 F08010"; do
    read -r x y colour <<<"$point"
    home_cursor "$x" "$y"
    sleep 0.3
    # The colour the test painted, as the screen has it.
    rgb=$(import -window root png:- | convert - -crop "1x1+$x+$y" txt:- | awk '/^0,0:/ { print $3; exit }')
    check_eq "screen pixel at ($x,$y), as colour text" "$colour" "${rgb:5:2}${rgb:3:2}${rgb:1:2}"
    relx=$((x - 200)) rely=$((y - 150))
    check_eq "spy: position" "屏幕坐标：X$x Y$y" "$(wait_for "spy_line 1" "屏幕坐标：X$x Y$y" 2)"
    check_eq "spy: colour" "颜色：$colour（蓝绿红）" "$(spy_line 2)"
    check_eq "spy: title" "窗口：Tamblo 测试目标" "$(spy_line 3)"
    check_eq "spy: class" "类名：TambloTarget" "$(spy_line 4)"
    check_eq "spy: relative to the window" "窗口内：X$relx Y$rely" "$(spy_line 5)"
    check_eq "spy: the window's place" "窗口位置：X200 Y150 宽600 高400" "$(spy_line 6)"
    [[ $(spy_line 7) =~ ^进程：probe\.exe\ \([0-9]+\)$ ]] && echo "    ok: spy: $(spy_line 7)" ||
      fail "spy: the process: $(spy_line 7)"
    local key expected line
    for pair in "m|鼠标移至[X${x}Y${y}]" "c|当<符合条件>点坐标(X${x}Y${y}){$colour}停止脚本运行" \
      "w|标题窗口[Tamblo 测试目标]显示" "l|定位窗口[Tamblo 测试目标]"$'\n'"鼠标偏移[X${relx}Y${rely}]" \
      "t|当<符合条件>存在窗口标题(Tamblo 测试目标)停止脚本运行" "n|当<符合条件>存在进程(probe.exe)停止脚本运行" \
      "k|结束进程[probe.exe]"; do
      key=${pair%%|*} expected=${pair#*|}
      xdotool key "ctrl+alt+$key"
      sleep 0.5
      # The probe prints in text mode, which makes each LF a CR LF: CRs dropped.
      line=$(W "$PROBE" clipboard | tr -d '\r')
      check_eq "Ctrl+Alt+${key^^} copied" "$expected" "$(printf '%s' "$line" | utf8)"
      check_line_clean "the line of Ctrl+Alt+${key^^}" "$line"
    done
  done
  # A rectangle: two presses at opposite corners.
  home_cursor 620 420
  xdotool key ctrl+alt+r
  sleep 0.4
  check_eq "spy: first corner" "矩形的第一个角：X620 Y420；到对角再按 Ctrl+Alt+R" "$(spy_line 8)"
  home_cursor 250 180
  xdotool key ctrl+alt+r
  sleep 0.5
  line=$(W "$PROBE" clipboard | tr -d '\r')
  check_eq "Ctrl+Alt+R twice copied" "范围(H250I180J620K420)" "$(printf '%s' "$line" | utf8)"
  check_line_clean "the rectangle" "$line"
  # The colour under the cursor, looked for in that rectangle.
  home_cursor 300 250
  xdotool key ctrl+alt+g
  sleep 0.5
  line=$(W "$PROBE" clipboard | tr -d '\r')
  check_eq "Ctrl+Alt+G copied" "当<符合条件>范围(H250I180J620K420){2A5F7B}移至颜色出现的点" "$(printf '%s' "$line" | utf8)"
  check_line_clean "the colour in the rectangle" "$line"
  # A recording started from the spy: the keys of Ctrl+Alt+E are released
  # after it starts and are not recorded; it is saved as take1.txt.
  home_cursor 350 300
  xdotool key ctrl+alt+e
  W "$PROBE" wait TambloRecorder 5000 || fail "Ctrl+Alt+E started no recording"
  sleep 0.3
  xdotool click 1
  sleep 0.4
  xdotool key k
  sleep 0.3
  xdotool key ctrl+F11
  local saved="$WORK/spy-recordings/take1.txt" report
  for _ in $(seq 1 30); do [ -s "$saved" ] && break; sleep 0.1; done
  if [ -s "$saved" ]; then
    local body pause
    body=$(sed -n '4,$p' "$saved" | tr -d '\r')
    check_eq "the spy's recording" \
      "延时[100]毫秒^等窗口1■|当<不符合条件>存在窗口标题(Tamblo 测试目标)跳到标签[等窗口1]|定位窗口[Tamblo 测试目标]|鼠标偏移[X150Y150]|单击鼠标左键|键盘[K]单击|结束" \
      "$(grep -v '^延时\[[0-9]*\]毫秒$' <<<"$body" | paste -sd'|')"
    pause=$(grep '^延时\[[0-9]*\]毫秒$' <<<"$body" | tail -1 | sed -n 's/^延时\[\([0-9]*\)\]毫秒$/\1/p')
    [ -n "$pause" ] && [ "$pause" -ge 350 ] && [ "$pause" -le 700 ] && echo "    ok: the pause before K: $pause ms" ||
      fail "the pause before K: '$pause' (xdotool waited 0.4 s)"
    report=$("$TOOL" check --quiet "$saved" 2>&1)
    [[ $report == *"0 个错误，0 个警告"* ]] && echo "    ok: it checks clean" || fail "the spy's recording: $report"
    [[ $(spy_line 8) == "已保存 "*"take1.txt"* ]] && echo "    ok: the spy says where: $(spy_line 8)" ||
      fail "the spy's status: $(spy_line 8)"
  else
    fail "the spy saved no recording"
  fi
  # The picture for the README: the cursor on the border of the two fields,
  # a line copied there (the status then shows it, not a path of this machine).
  home_cursor 499 300
  sleep 0.4
  xdotool key ctrl+alt+m
  sleep 0.6
  import -window root "$OUT/spy-screen.png"
  local left top width height
  read -r left top width height <<<"$(W "$PROBE" rect TambloSpy | tr -d '\r')"
  # The target and the spy together.
  local x0=$((left < 190 ? left : 190)) y0=$((top < 140 ? top : 140))
  local x1=$((left + width > 810 ? left + width : 810)) y1=$((top + height > 560 ? top + height : 560))
  convert "$OUT/spy-screen.png" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage "$OUT/spy.png"
  echo "    screenshot: $OUT/spy.png (the spy at $left,$top)"
  xdotool key ctrl+alt+x
  for _ in $(seq 1 40); do kill -0 "$spy_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$spy_pid" 2>/dev/null && { fail "Ctrl+Alt+X did not close the spy"; kill "$spy_pid"; }
}

# The target's log as "what" lines (times dropped) and as times, from line $2 on.
log_events() { tail -n "+$2" "$1" | tr -d '\r' | cut -d' ' -f2-; }
log_times() { tail -n "+$2" "$1" | tr -d '\r' | cut -d' ' -f1; }

scenario_record_and_play_back() {
  record_and_play_back
  stop_target
}
# Starts the packed recording, presses its start hotkey in the target and
# waits for `want` events; sets `played` and `played_times` (the start
# hotkey's own keys left out).
play_back() {  # exe log want
  start_runner "$1"
  focus_target || return
  home_cursor 900 800
  sleep 0.3
  local before skip
  before=$(($(wc -l <"$2") + 1))
  xdotool key ctrl+F5
  for _ in $(seq 1 100); do
    [ "$(log_events "$2" "$before" | grep -c -v -E '^key (17|116) ')" -ge "$3" ] && break
    sleep 0.1
  done
  sleep 0.5
  skip=$(log_events "$2" "$before" | grep -n -v -E '^key (17|116) ' | head -1 | cut -d: -f1)
  played=$(log_events "$2" $((before + skip - 1)))
  played_times=$(log_times "$2" $((before + skip - 1)))
}
record_and_play_back() {
  # An ASCII file name: Wine passes a command line in the Unix locale, which
  # is seldom generated here (a Chinese name arrives garbled).
  local log="$WORK/record-target.log" rec="$WORK/clicks.txt"
  rm -f "$rec"
  start_target "$log" || return
  focus_target || return
  local before
  timeout -s TERM 60 wine "$CLI" record -o "$(winpath "$rec")" >"$WORK/record.out" 2>&1 &
  local rec_pid=$!
  W "$PROBE" wait TambloRecorder 15000 || { fail "the recorder did not start: $(cat "$WORK/record.out")"; return; }
  before=$(($(wc -l <"$log") + 1))
  # Clicks, a held right button, keys with and without Shift, pauses; a
  # middle click and F13, which have no statement or key name.
  home_cursor 300 250
  xdotool click 1; sleep 0.5
  home_cursor 600 400
  xdotool mousedown 3; sleep 0.4; xdotool mouseup 3; sleep 0.3
  xdotool key a; sleep 0.25
  xdotool key shift+b; sleep 0.2
  xdotool click 2; sleep 0.2
  xdotool key Return; sleep 0.2
  xdotool key F13; sleep 0.6
  xdotool key ctrl+F11
  for _ in $(seq 1 50); do kill -0 "$rec_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$rec_pid"
  check_eq "the recorder's exit status" "0" "$?"
  sed 's/^/    recorder: /' "$WORK/record.out"
  [ -s "$rec" ] || { fail "no recording was written"; return; }
  echo "    the recording:"
  sed 's/^/      /' "$rec"
  check_eq "the section is named after the file" "clicks" "$(sed -n 2p "$rec" | tr -d '\r')"
  grep -q '鼠标中键' "$rec" && grep -q 'F13' "$rec" && echo "    ok: the middle button and F13 are listed as left out" ||
    fail "the middle button and F13 are not listed as left out"
  local report
  report=$("$TOOL" check --quiet "$rec" 2>&1)
  [[ $report == *"0 个错误，0 个警告"* ]] && echo "    ok: the recording checks clean" || fail "the recording: $report"
  # What the target received while recording, up to the stop hotkey (its Ctrl).
  local recorded recorded_times n
  recorded=$(log_events "$log" "$before" | grep -v '^key 124 ')
  n=$(echo "$recorded" | grep -n '^key 17 down' | tail -1 | cut -d: -f1)
  [ -n "$n" ] || { fail "the target did not see the stop hotkey's Ctrl"; return; }
  recorded=$(echo "$recorded" | head -n $((n - 1)))
  recorded_times=$(tail -n "+$before" "$log" | tr -d '\r' | grep -v ' key 124 ' | head -n $((n - 1)) | cut -d' ' -f1)
  # Played back by the runner.
  local exe played played_times
  exe="$WORK/recorded.exe"
  "$TOOL" pack "$RUNNER" "$rec" -o "$exe" 2>>"$WORK/pack.log" || { fail "cannot pack the recording"; return; }
  play_back "$exe" "$log" "$(echo "$recorded" | wc -l)" || return
  # Wine, now and then, gives a button that follows a SetCursorPos the
  # cursor's older position, while the X pointer has moved (xdotool read
  # 600,400 as the right button came at 300,250): about 1 playback in 5 to
  # 15 here. Once, in a whole-suite run, three playbacks in a row to the
  # same target window all lost it; the runner's own calls were right (sim
  # of the same package). Up to four more playbacks, each to a target window
  # started afresh, tell a lost move from a fault.
  local attempt
  for attempt in 2 3 4 5; do
    [ "$played" == "$recorded" ] && break
    echo "    playback $((attempt - 1)) differs; playback $attempt to a new target (Wine can lose a cursor position):"
    paste -d'|' <(echo "$recorded") <(echo "$played") | sed 's/|/   |   /; s/^/      /'
    stop_runner
    stop_target
    start_target "$log" || return
    play_back "$exe" "$log" "$(echo "$recorded" | wc -l)" || return
  done
  echo "    the target received while recording, and from the playback:"
  paste -d'|' <(echo "$recorded") <(echo "$played") | sed 's/|/   |   /; s/^/      /'
  check_eq "played back: the same buttons, points, keys and order" "$recorded" "$played"
  # Each event's time from the first one, recording against playback.
  local worst
  worst=$(paste <(echo "$recorded_times") <(echo "$played_times") |
    awk 'NR == 1 { a0 = $1; b0 = $2 } { d = ($2 - b0) - ($1 - a0); if (d < 0) d = -d; if (d > w) w = d } END { print w + 0 }')
  if [ "$worst" -le 60 ]; then
    echo "    ok: every played event within $worst ms of its recorded time (rounding 5 ms, merging under 50 ms)"
  else
    fail "a played event was $worst ms off its recorded time"
  fi
  stop_target
}

echo "e2e: scenarios"
scenarios=(auto_start_once ctrl_f5_starts_ctrl_f6_stops alt_p_stops nested_run cursor_statements
  type_text_into_notepad keyboard_into_notepad conversion_error_is_silent plain_runner_tray_and_quit
  key_trigger time_trigger_waiting file_condition notepad_conditions title_window_and_kill_process
  colour_conditions message_box_waits splash_window delete_files open_file_and_shortcut information_dialog
  information_dialog_enter_closes quit_while_information_dialog_open start_hotkey_burst signed_program_runs soak)
[ -n "$WIN32_TEST" ] && scenarios+=(win32_layer)
[ -n "$CLI" ] && scenarios+=(windows_cli)
[ -n "$INSTALLED" ] && scenarios+=(installed_tool_packs)
[ -n "$SPY" ] && scenarios+=(spy_shows_and_copies)
[ -n "$CLI" ] && scenarios+=(record_and_play_back)
[ -n "$CLI" ] && scenarios+=(windows_cli_chinese_paths)
source "$HERE/authoring_scenarios.sh"
source "$HERE/runner_today_scenarios.sh"
for s in "${scenarios[@]}"; do
  run_scenario "$s"
done

latency_and_memory() {
  local exe
  exe=$(pack latency "[CTRL+F5]<无>
演示
x
鼠标移至[X500Y500]
结束
") || return
  start_runner "$exe"
  sleep 0.5
  local idle
  idle=$(W "$PROBE" mem latency.exe | tr -d '\r')
  local samples=()
  for _ in $(seq 1 20); do
    xdotool mousemove 10 10
    sleep 0.3
    local t0 t1
    t0=$(date +%s%N)
    xdotool key --delay 0 ctrl+F5
    while :; do
      eval "$(xdotool getmouselocation --shell)"
      t1=$(date +%s%N)
      [ "$X" == 500 ] && break
      [ $((t1 - t0)) -gt 2000000000 ] && break
    done
    samples+=($(((t1 - t0) / 1000000)))
  done
  sleep 0.5
  local after
  after=$(W "$PROBE" mem latency.exe | tr -d '\r')
  local median
  median=$(printf '%s\n' "${samples[@]}" | sort -n | awk '{a[NR]=$1} END {print (a[int((NR+1)/2)] + a[int(NR/2)+1]) / 2}')
  echo "  hotkey to first action (xdotool key to cursor move), median of 20: ${median} ms (goal: at most 50); samples: ${samples[*]}"
  # The same loop with nothing to wait for: what xdotool and the polling cost.
  local base=()
  for _ in $(seq 1 5); do
    local b0 b1
    b0=$(date +%s%N)
    xdotool key --delay 0 shift
    eval "$(xdotool getmouselocation --shell)"
    b1=$(date +%s%N)
    base+=($(((b1 - b0) / 1000000)))
  done
  echo "  of which xdotool key plus one cursor poll take: ${base[*]} ms"
  echo "  memory after start-up (bytes, as the process reports them): $idle"
  echo "  memory after 20 runs and their trims: $after"
  stop_runner
}

if [ -n "$BENCH" ]; then
  echo "e2e: benchmark $(basename "$BENCH")"
  W "$BENCH" | sed 's/^/  /'
  echo "e2e: runner latency and memory under Wine"
  latency_and_memory
  echo "e2e: what a waiting run costs under Wine"
  waiting_benchmark
fi

echo "e2e: $PASSED passed, $FAILED failed in $(elapsed "$START") s"
[ "$FAILED" == 0 ] || { echo "e2e: failed: ${FAILED_NAMES[*]}"; exit 1; }
exit 0
