# End-to-end scenarios of the spy and the recorder with the runner: sourced
# by run_e2e.sh after its helpers and its list of scenarios, to which these
# are added (the spy's with --spy, the recorder's with --cli).

# The probe's target window has its left field (2A5F7B) at (300, 250).
SPY_PID=""
start_spy() {  # extra spy arguments...
  timeout -s TERM 300 wine "$SPY" "$@" >/dev/null 2>&1 &
  SPY_PID=$!
  W "$PROBE" wait TambloSpy 10000 || { fail "the spy did not open"; return 1; }
  sleep 0.5
}
stop_spy() {
  W "$PROBE" close TambloSpy
  for _ in $(seq 1 40); do kill -0 "$SPY_PID" 2>/dev/null || break; sleep 0.1; done
  kill "$SPY_PID" 2>/dev/null
  wait "$SPY_PID" 2>/dev/null
  SPY_PID=""
}

# 0 when the point (x, y) lies within `room` pixels of the spy's window.
spy_near() {  # x y room
  local left top width height
  read -r left top width height <<<"$(W "$PROBE" rect TambloSpy | tr -d '\r')"
  [ -n "$left" ] || return 1
  [ "$1" -ge $((left - $3)) ] && [ "$1" -lt $((left + width + $3)) ] &&
    [ "$2" -ge $((top - $3)) ] && [ "$2" -lt $((top + height + $3)) ]
}

# A script that clicks (300, 250) only when the point has the left field's
# colour; the number of presses the target saw there, from line $2 of its log.
colour_and_click_script() {
  pack colourclick "[CTRL+F5]<CTRL+F6>
取色再点
// 颜色对了才点
当<不符合条件>点坐标(X300Y250){2A5F7B}停止脚本运行
鼠标移至[X300Y250]
延时[100]毫秒
单击鼠标左键
结束
"
}
presses_at() {  # log first-line x y
  log_events "$1" "$2" | grep -c "^mouse L down $3 $4$"
}
# Runs the packed colour-and-click script once with the cursor parked at
# (x, y); echoes the presses the target saw at (300, 250).
run_colour_and_click() {  # exe log x y
  start_runner "$1"
  focus_target || return
  home_cursor "$3" "$4"
  sleep 0.3
  local before
  before=$(($(wc -l <"$2") + 1))
  xdotool key ctrl+F5
  sleep 1.5
  stop_runner
  presses_at "$2" "$before" 300 250
}

scenario_spy_never_in_the_way() {
  spy_never_in_the_way
  stop_spy
  stop_target
}
spy_never_in_the_way() {
  local log="$WORK/spy-way.log" exe closed opened
  start_target "$log" || return
  exe=$(colour_and_click_script) || { fail "cannot pack the script"; return; }
  closed=$(run_colour_and_click "$exe" "$log" 1000 900)
  check_eq "spy closed: the colour holds and the click reaches the target" "1" "$closed"

  start_spy || return
  focus_target || return
  # The spy keeps away from the cursor.
  local at
  for at in "300 250" "640 300" "1100 150" "1100 900" "100 900"; do
    home_cursor $at
    sleep 0.4
    spy_near $at 64 && fail "the spy lies within 64 px of the cursor at ($at)" ||
      echo "    ok: the spy keeps away from the cursor at ($at)"
  done
  # The point the spy was showing when a line was copied for it.
  home_cursor 300 250
  sleep 0.3
  xdotool key ctrl+alt+c
  sleep 0.5
  check_eq "Ctrl+Alt+C at (300,250)" "当<符合条件>点坐标(X300Y250){2A5F7B}停止脚本运行" \
    "$(W "$PROBE" clipboard | tr -d '\r' | utf8)"
  # Wherever the cursor then goes (here onto the spy itself, which then
  # moves away), the spy does not settle over the copied point.
  local left top width height
  for _ in 1 2 3; do
    read -r left top width height <<<"$(W "$PROBE" rect TambloSpy | tr -d '\r')"
    home_cursor $((left + width / 2)) $((top + height / 2))
    sleep 0.5
    spy_near 300 250 64 && fail "the spy went over the copied point (300,250): $(W "$PROBE" rect TambloSpy)"
  done
  echo "    the spy: $(W "$PROBE" rect TambloSpy | tr -d '\r')"
  opened=$(run_colour_and_click "$exe" "$log" "$((left + width / 2))" "$((top + height / 2))")
  check_eq "spy open: the colour holds and the click reaches the target, as with it closed" "$closed" "$opened"

  # A click at a point the spy covers goes through it. Frozen, the spy
  # stays where it is put; thawed with the cursor far away, it stays there.
  xdotool key ctrl+alt+f
  sleep 0.4
  W "$PROBE" move TambloSpy 400 300
  home_cursor 1200 1000
  xdotool key ctrl+alt+f
  sleep 0.5
  spy_near 450 350 0 || fail "the spy is not over (450,350): $(W "$PROBE" rect TambloSpy)"
  exe=$(pack throughspy "[CTRL+F5]<CTRL+F6>
穿过
// 点在取点器下面的一点
鼠标移至[X450Y350]
单击鼠标左键
结束
") || { fail "cannot pack the script"; return; }
  start_runner "$exe"
  focus_target || return
  home_cursor 1200 1000
  local before
  before=$(($(wc -l <"$log") + 1))
  xdotool key ctrl+F5
  sleep 1
  stop_runner
  check_eq "a runner's click under the spy reaches the target" "1" "$(presses_at "$log" "$before" 450 350)"
}

scenario_second_spy() {
  second_spy
  stop_spy
}
second_spy() {
  start_spy || return
  local status
  timeout -s TERM 30 wine "$SPY" >/dev/null 2>&1
  status=$?
  check_eq "the second spy exits at once (status 3: another is running)" "3" "$status"
  check_eq "one spy window" "1" "$(W "$PROBE" visible | grep -c '^TambloSpy')"
  check_eq "the first spy says it was started again" "又启动了一个取点器：这一个已经在运行，就用它" \
    "$(wait_for "spy_line 8" "又启动了一个取点器：这一个已经在运行，就用它" 3)"
  home_cursor 640 300
  xdotool key ctrl+alt+m
  sleep 0.5
  check_eq "the first spy's hotkeys still work" "鼠标移至[X640Y300]" "$(W "$PROBE" clipboard | tr -d '\r' | utf8)"
  # Frozen, it takes the mouse: its close button closes it.
  xdotool key ctrl+alt+f
  sleep 0.5
  local left top width height
  read -r left top width height <<<"$(W "$PROBE" rect TambloSpy | tr -d '\r')"
  home_cursor $((left + width - 10)) $((top + 9))
  xdotool click 1
  for _ in $(seq 1 40); do kill -0 "$SPY_PID" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$SPY_PID" 2>/dev/null && fail "the frozen spy's close button did not close it" ||
    echo "    ok: the frozen spy closes by its close button"
}

scenario_recording_to_a_missing_folder() {
  recording_to_a_missing_folder
  stop_spy
}
recording_to_a_missing_folder() {
  local out="$WORK/nofolder/x.txt" status
  rm -rf "$WORK/nofolder"
  timeout -s TERM 30 wine "$CLI" record -o "$(winpath "$out")" >"$WORK/record-missing.out" 2>&1
  status=$?
  check_eq "record to a missing folder: refused before recording" "1" "$status"
  grep -q '文件夹不存在' "$WORK/record-missing.out" && echo "    ok: it says: $(tr -d '\r' <"$WORK/record-missing.out")" ||
    fail "record to a missing folder says: $(cat "$WORK/record-missing.out")"
  grep -q '正在录制' "$WORK/record-missing.out" && fail "it started recording"
  # The spy with a missing --dir: Ctrl+Alt+E says so and records nothing.
  start_spy --dir "$(winpath "$WORK/nofolder")" --name take || return
  xdotool key ctrl+alt+e
  sleep 1
  W "$PROBE" wait TambloRecorder 500 && fail "the spy started a recording into a missing folder"
  local said
  said=$(spy_line 8)
  [[ $said == "不能录制："*"文件夹不存在"* ]] && echo "    ok: the spy says: $said" || fail "the spy says: $said"
}

scenario_recording_follows_a_moved_window() {
  recording_follows_a_moved_window
  stop_target
}
recording_follows_a_moved_window() {
  local log="$WORK/moved-target.log" rec="$WORK/moved.txt"
  rm -f "$rec"
  start_target "$log" || return
  focus_target || return
  timeout -s TERM 60 wine "$CLI" record -o "$(winpath "$rec")" >"$WORK/record-moved.out" 2>&1 &
  local rec_pid=$!
  W "$PROBE" wait TambloRecorder 15000 || { fail "the recorder did not start: $(cat "$WORK/record-moved.out")"; return; }
  local before
  before=$(($(wc -l <"$log") + 1))
  home_cursor 300 250
  xdotool click 1; sleep 0.4
  home_cursor 640 420
  xdotool click 3; sleep 0.4
  xdotool key ctrl+F11
  wait "$rec_pid"
  check_eq "the recorder's exit status" "0" "$?"
  [ -s "$rec" ] || { fail "no recording was written"; return; }
  echo "    the recording:"
  sed 's/^/      /' "$rec"
  grep -q '^定位窗口\[Tamblo 测试目标\]' "$rec" && echo "    ok: the clicks are found from the window" ||
    fail "the recording has no 定位窗口[Tamblo 测试目标]"
  local report
  report=$("$TOOL" check --quiet "$rec" 2>&1)
  [[ $report == *"0 个错误，0 个警告"* ]] && echo "    ok: the recording checks clean" || fail "the recording: $report"
  local recorded
  recorded=$(log_events "$log" "$before" | grep '^mouse' | head -4)
  check_eq "recorded" "mouse L down 300 250|mouse L up 300 250|mouse R down 640 420|mouse R up 640 420" \
    "$(echo "$recorded" | paste -sd'|')"
  # The window moves by (+260, +190); the playback follows it.
  W "$PROBE" move TambloTarget 460 340
  sleep 0.3
  check_eq "the target moved" "460 340 600 400" "$(W "$PROBE" rect TambloTarget | tr -d '\r')"
  local exe="$WORK/moved.exe" played attempt
  "$TOOL" pack "$RUNNER" "$rec" -o "$exe" 2>>"$WORK/pack.log" || { fail "cannot pack the recording"; return; }
  local want="mouse L down 560 440|mouse L up 560 440|mouse R down 900 610|mouse R up 900 610"
  # Five playbacks to the same window, each counted. Under Wine the cursor
  # can bounce back to an earlier SetCursorPos target a moment after a later
  # one (traced with probe cursor: 460,340 > 560,440 > 460,340 > 560,440),
  # and a window-relative press takes two moves: here 2 to 4 playbacks in 5
  # were right, the runner's own calls right each time. Screen points land
  # on none, so one exact playback tells the fault apart.
  local right=0
  for attempt in 1 2 3 4 5; do
    play_back "$exe" "$log" 4 || return
    stop_runner
    played=$(echo "$played" | grep '^mouse' | head -4 | paste -sd'|')
    [ "$played" == "$want" ] && right=$((right + 1)) || echo "    playback $attempt: $played"
  done
  [ "$right" -ge 1 ] && echo "    ok: $right of 5 playbacks onto the moved window, exactly" ||
    fail "no playback of 5 onto the moved window: the last was '$played'"
}

[ -n "$SPY" ] && scenarios+=(spy_never_in_the_way second_spy spy_stays_on_top spy_odd_titles)
[ -n "$SPY" ] && [ -n "$CLI" ] && scenarios+=(recording_to_a_missing_folder)
[ -n "$CLI" ] && scenarios+=(recording_follows_a_moved_window)
