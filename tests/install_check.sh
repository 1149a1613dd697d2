#!/usr/bin/env bash
# `cmake --install` of the native build into PREFIX, then `tamblo pack` of the
# installed example with no runner named: the installed runner is found, and
# the program is the same as with the runner named (the two-argument form and
# --runner). The end-to-end tests then run a program packed this way.
#
#   install_check.sh BUILD_DIR PREFIX
set -uo pipefail
build=$1 prefix=$2
status=0
fail() { echo "FAIL: $*"; status=1; }
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
for f in bin/tamblo share/tamblo/tamblo.exe share/tamblo/tamblo-cli.exe share/tamblo/tamblo-spy.exe \
  share/tamblo/examples/demo.txt; do
  [ -f "$prefix/$f" ] && echo "ok: installed $f" || fail "$f was not installed"
done
tool=$prefix/bin/tamblo runner=$prefix/share/tamblo/tamblo.exe
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$prefix/share/tamblo/examples/demo.txt" "$work/demo.txt"
(cd "$work" && "$tool" pack demo.txt -o found.exe 2>/dev/null) || fail "pack with no runner named"
"$tool" pack "$runner" "$work/demo.txt" -o "$work/named.exe" 2>/dev/null || fail "pack RUNNER SCRIPT"
"$tool" pack "$work/demo.txt" --runner "$runner" -o "$work/option.exe" 2>/dev/null || fail "pack --runner"
cmp -s "$work/found.exe" "$work/named.exe" && cmp -s "$work/found.exe" "$work/option.exe" &&
  echo "ok: the found runner packs the same program as the named one" || fail "the programs differ"
cmp -s -n "$(stat -c %s "$runner")" "$work/found.exe" "$runner" &&
  echo "ok: the program starts with the installed runner" || fail "the program does not start with the runner"
"$tool" info "$work/found.exe" >/dev/null 2>&1 && echo "ok: the program carries a package" ||
  fail "tamblo info does not read the program"
# A tool with no runner anywhere near it says where it looked.
mkdir -p "$work/lonely/bin"
cp "$tool" "$work/lonely/bin/tamblo"
message=$("$work/lonely/bin/tamblo" pack "$work/demo.txt" -o "$work/none.exe" 2>&1)
rc=$?
[ "$rc" = 1 ] && [[ "$message" == *"lonely/bin/../share/tamblo/tamblo.exe"* ]] && [ ! -e "$work/none.exe" ] &&
  echo "ok: no runner found: exit 1, the places looked at named" ||
  fail "a tool with no runner: exit $rc, message: $message"
# Both runner names at once is a usage error.
"$tool" pack "$runner" "$work/demo.txt" --runner "$runner" -o "$work/twice.exe" >/dev/null 2>&1
rc=$?
[ "$rc" = 2 ] && echo "ok: the runner named twice is a usage error" || fail "runner named twice: exit $rc"
exit $status
