#!/usr/bin/env bash
# The page of `tamblo sim --html` as a browser shows it: headless Chromium
# opens the demo's page, runs its script and takes a screenshot. Checks what
# the page holds once it has run (the square's steps, the line log, the
# step that #step=3 selects shown with its line and call) and that the
# screenshot was written.
# Usage: html_check.sh TOOL SOURCE_DIR OUT_DIR
set -euo pipefail
tool=$1 source=$2 out=$3
mkdir -p "$out"
command -v chromium >/dev/null || { echo "html_check: chromium is missing (install_deps.sh build installs it)" >&2; exit 1; }
"$tool" sim "$source/examples/demo.txt" --html "$out/demo.html" >/dev/null
browse() { timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --window-size=1400,1000 "$@" 2>/dev/null; }
browse --dump-dom "file://$out/demo.html#step=3" >"$out/demo-dom.html"
browse --screenshot="$out/demo.png" "file://$out/demo.html#step=3" >/dev/null
fail=0
check() {  # what, then a fixed string the rendered page must hold
  if ! grep -qF -- "$2" "$out/demo-dom.html"; then
    echo "html_check: the page does not show $1 ($2)" >&2
    fail=1
  fi
}
check "the square's corners on the path" 'points="0,0 400,300 600,300 600,450 400,450 400,300'
check "step 3 selected" '<g class="step m sel" data-n="3"'
check "step 3's line and call in the detail" '第 9 行 [Tamblo演示] 鼠标偏移[X0Y150]
SetCursorPos(600, 450)</div>'
check "the line log" '<li>1.700 s  第 21 行 [打字]（第 2 层）输入文字[你好，Tamblo！]</li>'
[ -s "$out/demo.png" ] || { echo "html_check: no screenshot" >&2; fail=1; }
[ "$fail" = 0 ] && echo "html_check: the demo's page shows the square, its steps and lines ($out/demo.png)"
exit "$fail"
