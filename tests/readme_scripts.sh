#!/usr/bin/env bash
# Every ```tamblo block of the README (its fence may carry sim options) is a
# script that runs as it stands:
# `tamblo check` finds no error and no warning in it.
#
#   readme_scripts.sh TAMBLO README
set -uo pipefail
tool=$1 readme=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk -v dir="$work" '
  /^```tamblo([ \t].*)?$/ { n++; file = sprintf("%s/block-%d.txt", dir, n); inside = 1; next }
  /^```/ && inside { inside = 0; close(file); next }
  inside { print > file }' "$readme"
shopt -s nullglob
blocks=("$work"/block-*.txt)
[ ${#blocks[@]} -gt 0 ] || { echo "FAIL: no tamblo block in $readme"; exit 1; }
status=0
for f in "${blocks[@]}"; do
  report=$("$tool" check --quiet "$f" 2>&1)
  rc=$?
  if [ "$rc" = 0 ] && [[ "$report" == *"0 个错误，0 个警告"* ]]; then
    echo "ok: $(basename "$f") checks clean"
  else
    echo "FAIL: $(basename "$f") (exit $rc):"
    echo "$report" | sed 's/^/  /'
    status=1
  fi
done
exit $status
