# The one Wine desktop set-up, sourced by scripts/demo.sh and
# tests/e2e/run_e2e.sh (which the benchmarks run too):
#
#   source scripts/wine_desktop.sh
#   wine_desktop_up DIR [--reuse-prefix] [--display-from N] [--use-display]
#   wine_desktop_keep PROBE   # a process whose window keeps the desktop alive
#   ...
#   wine_desktop_down         # call it from the caller's EXIT trap
#
# After wine_desktop_up:
#   DISPLAY       our own Xvfb (1280x1024x24), or the caller's with --use-display
#   WINEPREFIX    DIR/prefix: 32-bit, font links for Chinese title bars and
#                 dialogs, no crash debugger, a 1280x1024 virtual desktop
#   PATH          starts with DIR/bin, whose wine, wineserver and wineboot run
#                 in the zh_CN.UTF-8 locale (code page 936). Only the Wine
#                 processes get that locale: it is rarely generated on these
#                 machines, and a shell that sets it for itself warns on every
#                 start ("setlocale: LC_ALL: cannot change locale"). Every Wine
#                 process must share one locale, or Wine resets the font links.
#   a persistent wineserver
#
# A prefix takes about 7 s to make; --reuse-prefix keeps a complete one from
# an earlier run (DIR/prefix/.tamblo-ready marks it complete).

WINE_DESKTOP_XVFB_PID=""
WINE_DESKTOP_KEEPER_PID=""

wine_desktop_log() { echo "$@" >&2; }

# Starts Xvfb on the first free display from $1 on; sets DISPLAY.
wine_desktop_xvfb() {
  local d
  for d in $(seq "$1" $(($1 + 80))); do
    [ -e "/tmp/.X11-unix/X$d" ] || [ -e "/tmp/.X$d-lock" ] && continue
    Xvfb ":$d" -screen 0 1280x1024x24 -nolisten tcp >"$WINE_DESKTOP_DIR/xvfb.log" 2>&1 &
    WINE_DESKTOP_XVFB_PID=$!
    export DISPLAY=":$d"
    local _
    for _ in $(seq 1 100); do
      kill -0 "$WINE_DESKTOP_XVFB_PID" 2>/dev/null || break  # lost a race for the display
      xdpyinfo >/dev/null 2>&1 && return 0
      sleep 0.05
    done
    kill "$WINE_DESKTOP_XVFB_PID" 2>/dev/null
    WINE_DESKTOP_XVFB_PID=""
  done
  wine_desktop_log "wine desktop: no free X display from :$1"
  return 1
}

wine_desktop_make_prefix() {
  rm -rf "$WINEPREFIX"
  if ! WINEDLLOVERRIDES="mscoree,mshtml=" timeout 180 wineboot -i >"$WINE_DESKTOP_DIR/wineboot.log" 2>&1; then
    wine_desktop_log "wine desktop: wineboot failed:"
    cat "$WINE_DESKTOP_DIR/wineboot.log" >&2
    return 1
  fi
  local key='HKLM\Software\Microsoft\Windows NT\CurrentVersion' font
  for font in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif"; do
    timeout 60 wine reg add "$key\\FontLink\\SystemLink" /v "$font" /t REG_MULTI_SZ \
      /d "wqy-microhei.ttc,WenQuanYi Micro Hei" /f >/dev/null 2>&1 || return 1
  done
  # A crashing program would otherwise start the debugger and hang.
  timeout 60 wine reg add "$key\\AeDebug" /v Debugger /d "" /f >/dev/null 2>&1 || return 1
  # A virtual desktop: hotkeys from xdotool arrive whatever has the focus.
  timeout 60 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1 || return 1
  timeout 60 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1280x1024 /f >/dev/null 2>&1 ||
    return 1
  # Registry changes take effect only after the server restarts.
  timeout 20 wineserver -k >/dev/null 2>&1
  touch "$WINEPREFIX/.tamblo-ready"
}

wine_desktop_up() {
  WINE_DESKTOP_DIR=$1
  shift
  local reuse=0 from=91 use_display=0
  while [ $# -gt 0 ]; do
    case "$1" in
      --reuse-prefix) reuse=1; shift ;;
      --display-from) from=$2; shift 2 ;;
      --use-display) use_display=1; shift ;;
      *) wine_desktop_log "wine_desktop_up: unknown option $1"; return 2 ;;
    esac
  done
  mkdir -p "$WINE_DESKTOP_DIR/bin"
  WINE_DESKTOP_DIR=$(cd "$WINE_DESKTOP_DIR" && pwd)
  local tool real
  for tool in wine wineserver wineboot; do
    real=$(PATH=${PATH#"$WINE_DESKTOP_DIR/bin:"} command -v "$tool") || {
      wine_desktop_log "wine desktop: $tool is not installed"
      return 1
    }
    printf '#!/bin/sh\nexec env LC_ALL=zh_CN.UTF-8 %s "$@"\n' "$real" >"$WINE_DESKTOP_DIR/bin/$tool"
    chmod +x "$WINE_DESKTOP_DIR/bin/$tool"
  done
  case ":$PATH:" in *":$WINE_DESKTOP_DIR/bin:"*) ;; *) export PATH="$WINE_DESKTOP_DIR/bin:$PATH" ;; esac
  export WINEPREFIX="$WINE_DESKTOP_DIR/prefix" WINEARCH=win32 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  if [ "$use_display" = 1 ] && [ -n "${DISPLAY:-}" ]; then
    xdpyinfo >/dev/null 2>&1 || { wine_desktop_log "wine desktop: cannot open display $DISPLAY"; return 1; }
  else
    wine_desktop_xvfb "$from" || return 1
  fi
  if [ "$reuse" = 0 ] || [ ! -e "$WINEPREFIX/.tamblo-ready" ]; then
    wine_desktop_make_prefix || return 1
  else
    # A server left by an interrupted run would keep its desktop on the old
    # display.
    timeout 20 wineserver -k >/dev/null 2>&1
  fi
  timeout 5 wineserver -p >/dev/null 2>&1 &
  sleep 0.3
}

# The virtual desktop lives only while a process with a window exists, and a
# desktop that closes and opens again puts the cursor back in its centre:
# keep one up for the whole session.
wine_desktop_keep() {
  wine "$1" idle >/dev/null 2>&1 &
  WINE_DESKTOP_KEEPER_PID=$!
  timeout 60 wine "$1" visible >/dev/null 2>&1
}

wine_desktop_down() {
  [ -n "$WINE_DESKTOP_KEEPER_PID" ] && kill "$WINE_DESKTOP_KEEPER_PID" 2>/dev/null
  [ -n "${WINEPREFIX:-}" ] && timeout 20 wineserver -k >/dev/null 2>&1
  [ -n "$WINE_DESKTOP_XVFB_PID" ] && kill "$WINE_DESKTOP_XVFB_PID" 2>/dev/null
  WINE_DESKTOP_KEEPER_PID="" WINE_DESKTOP_XVFB_PID=""
  return 0
}
