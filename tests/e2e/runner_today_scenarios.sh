# The runner among the programs of a user's desktop of today: a window that
# stopped responding, a folder name outside the code page, a file another
# program holds with delete access, a shell that restarts, a script that
# blocks while a key trigger waits, and an interrupted pack. Sourced by
# run_e2e.sh, which defines the helpers used here; the other programs are
# played by today_helper.exe, built beside the probe.

TODAY_HELPER="$(dirname "$PROBE")/today_helper.exe"
HELPER_PID=""

# Starts the helper in the background; waits until it prints `ready`.
start_helper() {  # ready-word args...
  local ready=$1
  shift
  : >"$WORK/helper.out"
  timeout -s TERM 90 wine "$TODAY_HELPER" "$@" >"$WORK/helper.out" 2>/dev/null &
  HELPER_PID=$!
  for _ in $(seq 1 100); do
    grep -q "$ready" "$WORK/helper.out" && return 0
    sleep 0.1
  done
  fail "the helper did not get ready ($*): $(tr -d '\r' <"$WORK/helper.out")"
  return 1
}

stop_helper() {
  [ -n "$HELPER_PID" ] && kill "$HELPER_PID" 2>/dev/null && wait "$HELPER_PID" 2>/dev/null
  HELPER_PID=""
}

# An error box of the runner's (the file-open error names the file).
runner_error_box() { W "$PROBE" visible | tr -d '\r' | utf8 | grep -i '^#32770' | head -1; }

# A folder whose name the code page 936 cannot hold (Korean), and one whose
# path passes 260 characters. Wine decodes the Unix path of the program in
# the locale's character set: it runs with a zh_CN.UTF-8 locale built for it
# (LOCPATH), as the tool's Chinese paths do.
scenario_runner_in_folder_outside_code_page() {
  local exe long loc="$WORK/locale"
  mkdir -p "$loc"
  if ! localedef -i zh_CN -f UTF-8 "$loc/zh_CN.UTF-8" >/dev/null 2>&1 && [ ! -e "$loc/zh_CN.UTF-8/LC_CTYPE" ]; then
    fail "cannot build the zh_CN.UTF-8 locale (the locales package is missing?)"
    return
  fi
  exe=$(pack anypath "[自启动]<无>
演示
x
鼠标偏移[X11Y7]
结束
") || { fail "cannot pack the script"; return; }
  long="$WORK/long/$(printf 'a%.0s' $(seq 1 100))/$(printf 'b%.0s' $(seq 1 100))/$(printf 'c%.0s' $(seq 1 100))"
  local dir n=0
  for dir in "$WORK/목록" "$long"; do
    n=$((n + 1))
    mkdir -p "$dir" && cp "$exe" "$dir/run$n.exe"
    home_cursor 500 500
    LOCPATH="$loc" timeout -s TERM 60 wine "$dir/run$n.exe" >/dev/null 2>&1 &
    RUNNER_PID=$!
    W "$PROBE" wait TF_ex 10000 || fail "runner did not start"
    sleep 1.5
    check_eq "the script ran from a folder of ${#dir} characters ($(basename "$dir" | cut -c1-12))" "511,507" "$(cursor)"
    check_eq "no error box" "" "$(runner_error_box)"
    stop_runner
  done
}

scenario_package_held_with_delete_access() {
  local exe
  exe=$(pack heldpkg "[自启动]<无>
演示
x
鼠标移至[X321Y123]
结束
") || { fail "cannot pack the script"; return; }
  home_cursor 600 600
  start_helper held hold "$(winpath "$exe")" 30000 || return
  start_runner "$exe"
  sleep 1.5
  check_eq "the script ran while another program holds the file with delete access" "321,123" "$(cursor)"
  check_eq "no error box" "" "$(runner_error_box)"
  stop_helper
}

# Hiding, showing, pinning and closing a window whose program stopped
# responding: the run goes on, Alt+P stops it while it waits for the close,
# and an unanswered close ends after its bound.
scenario_hung_window_keeps_the_runner_alive() {
  local exe
  exe=$(pack hung "[CTRL+F5]<CTRL+F6>
演示
x
鼠标移至[X100Y100]
标题窗口[Tamblo Hung]隐藏
标题窗口[Tamblo Hung]显示
标题窗口[Tamblo Hung]置顶
标题窗口[Tamblo Hung]正常
鼠标移至[X200Y200]
标题窗口[Tamblo Hung]关闭
鼠标移至[X300Y300]
延时[20]秒
结束
") || { fail "cannot pack the script"; return; }
  start_helper hung hung "Tamblo Hung" 60000 || return
  home_cursor 600 600
  start_runner "$exe"
  xdotool key ctrl+F5
  sleep 1.5
  check_eq "hide, show and pinning did not wait for the window" "200,200" "$(cursor)"
  xdotool key alt+p
  sleep 0.5
  runner_alive || fail "runner ended"
  sleep 5
  check_eq "Alt+P ended the run while the close waited" "200,200" "$(cursor)"
  xdotool key ctrl+F5
  sleep 2
  check_eq "the second run waits for the close" "200,200" "$(cursor)"
  sleep 5
  check_eq "the close that got no answer ended after its bound" "300,300" "$(cursor)"
  xdotool key ctrl+F6
  stop_helper
}

# The shell restarts: the icons it showed are gone, and it broadcasts
# TaskbarCreated; the runner puts its icon back.
scenario_tray_icon_back_after_shell_restart() {
  cp "$RUNNER" "$WORK/trayback.exe"
  start_runner "$WORK/trayback.exe"
  local icon=""
  for _ in $(seq 1 20); do
    icon=$(tray_icon_at)
    [ -n "$icon" ] && break
    sleep 0.2
  done
  [ -n "$icon" ] || { fail "no tray icon at start"; return; }
  W "$TODAY_HELPER" trayremove TF_ex || { fail "the helper found no host window"; return; }
  sleep 0.5
  [ -z "$(tray_icon_at)" ] || { fail "the icon did not go with the shell"; return; }
  echo "    ok: the icon went with the shell"
  W "$TODAY_HELPER" taskbarcreated || { fail "TaskbarCreated could not be broadcast"; return; }
  local back=""
  for _ in $(seq 1 20); do
    sleep 0.2
    back=$(tray_icon_at)
    [ -n "$back" ] && break
  done
  if [ -n "$back" ]; then echo "    ok: tray icon back at $back"; else fail "no tray icon after the shell restart"; fi
}

# While 当单击 waits, a nested run blocks (each 输入文字 pauses 200 ms
# without processing messages): keys on the desktop do not wait for it.
scenario_key_trigger_does_not_delay_keys() {
  local exe
  exe=$(pack keyhook "[CTRL+F5]<无>
演示
x
输入文字[t]
返回脚本第(2)[25]
当单击(K)跳到语句[6]
鼠标移至[X1Y1]
结束
") || { fail "cannot pack the script"; return; }
  start_runner "$exe"
  start_helper hooked keys 30 7000 || return
  xdotool key ctrl+F5  # types for about 5 s, then waits for K
  sleep 5.8
  xdotool key ctrl+F5  # the nested run types while the first one's hook is in place
  local t
  for _ in $(seq 1 150); do
    t=$(tr -d '\r' <"$WORK/helper.out" | sed -n 's/^slowest \([0-9]*\) ms$/\1/p')
    [ -n "$t" ] && break
    sleep 0.1
  done
  [ -n "$t" ] || { fail "the helper measured nothing"; return; }
  if [ "$t" -lt 50 ]; then
    echo "    ok: the slowest of 30 keys reached a hook $t ms after it was pressed"
  else
    fail "a key waited $t ms for the runner's hook"
  fi
  xdotool key alt+p
  stop_helper
}

# Ctrl+C during tamblo-cli.exe pack: the half-written temporary file goes.
scenario_cli_pack_interrupted_leaves_no_temporary() {
  local dir="$WORK/ctrlc"
  rm -rf "$dir" && mkdir -p "$dir"
  {
    echo "[F5]<F6>"
    echo "主"
    echo "x"
    yes '鼠标移至[X1Y1]' | head -n 4000000
    echo "结束"
  } >"$dir/big.txt"
  (cd "$dir" && timeout 120 wine "$CLI" pack "$(winpath "$RUNNER")" big.txt -o out.exe >/dev/null 2>&1) &
  local job=$! pid="" _
  for _ in $(seq 1 300); do
    ls "$dir" | grep -q '^out\.exe\.tamblo-' && break
    sleep 0.05
  done
  ls "$dir" | grep -q '^out\.exe\.tamblo-' || { fail "no temporary file appeared"; wait $job; return; }
  for pid in $(pgrep -f 'tamblo-cli.exe'); do
    tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && kill -INT "$pid"
  done
  wait $job
  sleep 0.5
  check_eq "files left after Ctrl+C" "big.txt" "$(ls -A "$dir" | tr '\n' ' ' | sed 's/ $//')"
}

scenarios+=(runner_in_folder_outside_code_page package_held_with_delete_access hung_window_keeps_the_runner_alive
  tray_icon_back_after_shell_restart key_trigger_does_not_delay_keys)
[ -n "$CLI" ] && scenarios+=(cli_pack_interrupted_leaves_no_temporary)

# ---- benchmark: what a waiting run costs ----

# CPU time of the runner process (and of the Wine server, which every
# message check of the runner's costs too) over `seconds` while the packaged
# script waits; printed as a share of one core.
waiting_cpu_of() {  # name script seconds
  local exe pid="" p t0 t1 s0 s1 server
  exe=$(pack "$1" "$2") || return
  start_runner "$exe"
  xdotool key ctrl+F5
  sleep 1
  # Wine names the process after its program.
  for p in $(pgrep -x "$1.exe"); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" &&
      [ "$(awk '{print $3}' "/proc/$p/stat")" != Z ] && pid=$p
  done
  server=$(pgrep wineserver | while read -r p; do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && echo "$p"
  done | head -1)
  if [ -z "$pid" ]; then echo "  $1: runner process not found"; stop_runner; return; fi
  ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
  t0=$(ticks "$pid") s0=$(ticks "${server:-$pid}")
  sleep "$3"
  t1=$(ticks "$pid") s1=$(ticks "${server:-$pid}")
  awk -v n="$1" -v t=$((t1 - t0)) -v s=$((s1 - s0)) -v d="$3" -v hz="$(getconf CLK_TCK)" \
    'BEGIN { printf "  waiting CPU, %s for %d s: runner %.2f %% of a core, wine server %.2f %% (goal: runner at most 0.5)\n", n, d, 100 * t / hz / d, 100 * s / hz / d }'
  stop_runner
}

# A start hotkey pressed while the run waits in a delay: the time to the
# nested run's first action is the time a waiting run takes to see a
# message, which is also what a stop hotkey waits for.
hotkey_while_waiting() {
  local exe samples=() t0 t1
  exe=$(pack wakeup "[CTRL+F5]<无>
演示
x
鼠标移至[X500Y500]
延时[60]秒
结束
") || return
  start_runner "$exe"
  xdotool key ctrl+F5
  sleep 0.5
  for _ in $(seq 1 10); do
    xdotool mousemove 10 10
    sleep 0.3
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
  echo "  hotkey during a waiting run to its action, median of 10: $(printf '%s\n' "${samples[@]}" | sort -n |
    awk '{a[NR]=$1} END {print (a[int((NR+1)/2)] + a[int(NR/2)+1]) / 2}') ms; samples: ${samples[*]}"
  stop_runner
}

waiting_benchmark() {
  waiting_cpu_of cpudelay "[CTRL+F5]<无>
演示
x
延时[60]秒
结束
" 10
  waiting_cpu_of cpukey "[CTRL+F5]<无>
演示
x
当单击(K)跳到语句[1]
结束
" 10
  hotkey_while_waiting
}
