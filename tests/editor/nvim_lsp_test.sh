#!/usr/bin/env bash
# Neovim, headless, opens a script through `tamblo lsp` (nvim_lsp_test.lua),
# once as UTF-8 and once as code page 936: the diagnostics are the findings
# of `tamblo check` at the same lines, the key name is marked where it lies
# in the editor's own text, hover on 延时 shows its entry, completion inside
# 键盘[ offers the key names and the definition of a label is its line.
# Usage: nvim_lsp_test.sh TOOL SOURCE_DIR
set -uo pipefail
tool=$1 src=$2
command -v nvim >/dev/null || { echo "nvim is missing: bash scripts/install_deps.sh build"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fixture=$work/editor.txt
printf '%s\r\n' '[CTRL+F5]<CTRL+F6>' '编辑器示例' '// 第一行跳过' '延时[500]毫秒' '：开始' '键盘[ESC]单击' \
  '键盘[' '跳到标签[开始]' '结束' >"$fixture"
iconv -f UTF-8 -t CP936 "$fixture" >"$work/editor936.txt"
iconv -f UTF-8 -t CP936 "$src/examples/traps.txt" >"$work/traps936.txt"
cp "$src/examples/traps.txt" "$work/traps.txt"
bad=0
for file in "$work/editor.txt" "$work/editor936.txt" "$work/traps.txt" "$work/traps936.txt"; do
  name=$(basename "$file")
  out=$work/$name.out
  all=0
  [[ $name == editor* ]] && all=1
  ALL=$all HOME=$work XDG_CONFIG_HOME=$work XDG_DATA_HOME=$work XDG_STATE_HOME=$work TAMBLO_TOOL=$tool SCRIPT=$file OUT=$out \
    timeout 120 nvim --headless --clean -n -c "luafile $src/tests/editor/nvim_lsp_test.lua" >/dev/null 2>"$work/err"
  rc=$?
  if ((rc != 0)); then
    echo "$name: nvim ended with $rc"
    cat "$out" "$work/err" 2>/dev/null
    bad=1
    continue
  fi
  # The findings of check, "LINE CODE", against the editor's diagnostics.
  want=$("$tool" check "$file" | sed -n 's/^.*:\([0-9]*\): [^ ]* \(T[0-9]*\):.*/\1 \2/p')
  got=$(awk '$1 == "diagnostic" { print $2, $3 }' "$out")
  if [[ -z $want || $want != "$got" ]]; then
    echo "$name: diagnostics differ from tamblo check"
    diff <(echo "$want") <(echo "$got")
    bad=1
  fi
  expect() {
    if ! grep -qx -- "$1" "$out"; then
      echo "$name: expected the line \"$1\" in what Neovim showed:"
      cat "$out"
      bad=1
    fi
  }
  case $name in
    *936*) expect "fileencoding cp936" ;;
    *) expect "fileencoding utf-8" ;;
  esac
  # 键盘[ESC]单击: ESC is bytes 7..10 of the editor's UTF-8 line, whatever the file's encoding.
  case $name in
    editor*)
      expect "diagnostic 6 T040 7 10"
      expect "hover 延时"
      grep -q '^completion [0-9]* .*ESCAPE' "$out" || { echo "$name: completion without ESCAPE"; cat "$out"; bad=1; }
      grep -q '^completion [0-9]* .*F12' "$out" || { echo "$name: completion without F12"; bad=1; }
      expect "definition 5 ：开始"
      ;;
  esac
  echo "$name: $(grep -c '^diagnostic' "$out") diagnostics as tamblo check; $(grep '^hover\|^definition' "$out" | tr '\n' ';')"
done
exit $bad
