#!/usr/bin/env bash
# Fails when an include runs upward in the folder stack. Lowest first:
#   script  platform (platform.h and friends; sim/ and win32/ beside each other)
#   sysops  ui  actions  interp  host  runner  then tools/, itself a stack:
#   tools/os  tools/input  tools/lint  tools/cli  tools/authoring  tools/lsp
# A folder includes only itself and the folders below it; sim/ and win32/
# never include each other; nothing under src/ includes a tools/ header;
# every tool file lies in one of the tools/ folders, and names a tool header
# of another folder by its path ("tools/os/terminal.h").
# Usage: check_layers.sh [ROOT]   (ROOT holds src/ and tools/; default: the repository)
set -uo pipefail
root=${1:-"$(dirname "$0")/.."}
cd "$root" || exit 2

declare -A rank=([script]=0 [platform]=1 [sysops]=2 [ui]=3 [actions]=4 [interp]=5 [host]=6 [runner]=7 [tools]=8)
declare -A toolRank=([os]=0 [input]=1 [lint]=2 [cli]=3 [authoring]=4 [lsp]=5)

# The layer of a path below src/, or of a tools/ path: its first folder,
# except that platform/sim and platform/win32 are told apart for the sibling
# rule, and that a tools/ path's layer is its folder there ("tools/lint");
# a file directly in tools/ is in "tools" alone, which is no layer.
layer_of() {
  case $1 in
    tools/*/*)
      local rest=${1#tools/}
      echo "tools/${rest%%/*}"
      ;;
    tools/*) echo tools ;;
    platform/sim/*) echo platform/sim ;;
    platform/win32/*) echo platform/win32 ;;
    */*) echo "${1%%/*}" ;;
    *) echo "" ;;
  esac
}

# True when the layer is one of the stack.
known() {
  local top=${1%%/*}
  [[ -n $1 && -n ${rank[$top]+x} ]] || return 1
  if [[ $top == tools ]]; then
    local sub=${1#tools}
    sub=${sub#/}
    [[ -n $sub && -n ${toolRank[$sub]+x} ]] || return 1
  fi
  return 0
}

bad=0
files=0
while IFS= read -r file; do
  files=$((files + 1))
  case $file in
    src/*) from=$(layer_of "${file#src/}") ;;
    tools/*) from=$(layer_of "$file") ;;
  esac
  if ! known "$from"; then
    echo "$file: folder \"$from\" is not in the layer stack"
    bad=1
    continue
  fi
  while IFS= read -r hit; do
    line=${hit%%:*}
    target=${hit#*:}
    target=${target#*\"}
    target=${target%%\"*}
    if [[ $target != */* ]]; then
      # A plain name is a file beside the includer; under src/ it must not be a tools/ header.
      if [[ ! -e $(dirname "$file")/$target ]]; then
        echo "$file:$line: \"$target\" is not beside the file (a tools/ header from src/?)"
        bad=1
      fi
      continue
    fi
    to=$(layer_of "$target")
    if ! known "$to"; then
      echo "$file:$line: \"$target\" is in no folder of the stack"
      bad=1
      continue
    fi
    fromTop=${from%%/*} toTop=${to%%/*}
    if ((rank[$toTop] > rank[$fromTop])); then
      echo "$file:$line: includes \"$target\": $to is above $from"
      bad=1
    elif [[ $fromTop == tools && $toTop == tools ]] && ((toolRank[${to#tools/}] > toolRank[${from#tools/}])); then
      echo "$file:$line: includes \"$target\": $to is above $from"
      bad=1
    elif [[ $from == platform/* && $to == platform/* && $from != "$to" ]]; then
      echo "$file:$line: includes \"$target\": $from and $to are separate desktops"
      bad=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed 's/:.*#[[:space:]]*include[[:space:]]*/:/')
done < <(find src tools -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if ((files == 0)); then
  echo "no sources found under $PWD/src or $PWD/tools"
  exit 2
fi
if ((bad)); then
  echo "includes must run downward: script, platform, sysops, ui, actions, interp, host, runner, tools (os, input, lint, cli, authoring, lsp)"
  exit 1
fi
echo "includes run downward in $files files"
