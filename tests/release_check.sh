#!/usr/bin/env bash
# The release archives, made by CPack from the tested builds:
# - tamblo-VERSION-win32.zip holds exactly the programs tested, the manual as
#   HTML and the text files in Notepad's form; unpacked to a fresh folder, its
#   tamblo-cli.exe checks and packs there under Wine with the tamblo.exe
#   beside it, the program it packed runs its script, and tamblo-spy.exe opens.
# - tamblo_VERSION_amd64.deb installs with apt-get, its `tamblo pack` finds
#   the runner in /usr/share/tamblo by itself, and apt-get remove leaves
#   nothing behind. This part changes the system, so it runs as root only
#   (exit 77, skipped, otherwise), and never over a tamblo that is already
#   installed.
#
#   release_check.sh NATIVE_BUILD WIN_BUILD PROBE VERSION OUT
set -uo pipefail
native=$(realpath "$1") win=$(realpath "$2") probe=$(realpath "$3") version=$4 out=$5
here=$(cd "$(dirname "$0")" && pwd)
source=$(cd "$here/.." && pwd)
status=0
fail() { echo "FAIL: $*"; status=1; }
ok() { echo "ok: $*"; }
rm -rf "$out"
mkdir -p "$out"
out=$(realpath "$out")
tool=$native/tamblo

# ---- the archives ----
for build in "$win" "$native"; do
  cpack --config "$build/CPackConfig.cmake" -B "$out/packages" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; echo "FAIL: cpack in $build"; exit 1; }
done
zip=$out/packages/tamblo-$version-win32.zip deb=$out/packages/tamblo_${version}_amd64.deb
[ -f "$zip" ] && [ -f "$deb" ] || { ls "$out/packages"; echo "FAIL: the archives are not named as expected"; exit 1; }
ok "made $(basename "$zip") ($(stat -c %s "$zip") bytes) and $(basename "$deb") ($(stat -c %s "$deb") bytes)"

top=tamblo-$version-win32
expected_zip=$(printf '%s\n' "$top/" "$top/README.txt" "$top/reference.html" "$top/tamblo.exe" "$top/tamblo-cli.exe" \
  "$top/tamblo-spy.exe" "$top/examples/" "$top/examples/demo.txt" "$top/examples/traps.txt" | sort)
listed=$(unzip -Z1 "$zip" | sort)
# Some zip writers list the top folder, some do not.
[ "$listed" == "$expected_zip" ] || [ "$listed" == "$(grep -vx "$top/" <<<"$expected_zip")" ] &&
  ok "the zip holds the three programs, the manual, the read-me and the examples" ||
  fail "the zip holds:"$'\n'"$listed"
expected_deb=$(printf '%s\n' ./usr/bin/tamblo ./usr/share/tamblo/tamblo.exe ./usr/share/tamblo/tamblo-cli.exe \
  ./usr/share/tamblo/tamblo-spy.exe ./usr/share/tamblo/examples/demo.txt ./usr/share/tamblo/examples/traps.txt | sort)
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$listed" == "$expected_deb" ] && ok "the package holds the tool, the three programs and the examples" ||
  fail "the package holds:"$'\n'"$listed"
[ "$(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ')" == "Package: tamblo Version: $version Architecture: amd64 " ] &&
  ok "the package is tamblo $version for amd64" || fail "the package's control: $(dpkg-deb -f "$deb")"

unpacked=$out/unpacked
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked" || fail "unzip"
dir=$unpacked/$top
for f in tamblo.exe tamblo-cli.exe tamblo-spy.exe; do
  cmp -s "$dir/$f" "$win/$f" && ok "the zip's $f is the tested one" || fail "the zip's $f differs from $win/$f"
done

# The text files: a byte-order mark, CRLF line ends only, the text itself
# unchanged.
bom=$'\xef\xbb\xbf'
for f in README.txt examples/demo.txt examples/traps.txt; do
  text=$(LC_ALL=C head -c 3 "$dir/$f")
  bare_lf=$(LC_ALL=C tr -d '\r' <"$dir/$f" | wc -l)
  crlf=$(LC_ALL=C grep -c $'\r$' "$dir/$f")
  [ "$text" == "$bom" ] && [ "$bare_lf" == "$crlf" ] && [ "$crlf" -gt 0 ] &&
    ok "$f: UTF-8 with a byte-order mark, $crlf lines ending in CRLF" ||
    fail "$f: not a byte-order mark and CRLF ($bare_lf lines, $crlf with CRLF)"
done
for f in demo.txt traps.txt; do
  tail -c +4 "$dir/examples/$f" | tr -d '\r' | cmp -s - "$source/examples/$f" &&
    ok "examples/$f says what the source says" || fail "examples/$f differs from the source"
done
grep -q "^Tamblo $version（" <(tail -c +4 "$dir/README.txt") && ok "the read-me names version $version" ||
  fail "the read-me's first line: $(head -1 "$dir/README.txt")"

# The manual: every section of the reference is a heading with an anchor, the
# contents link to each, and no Markdown is left (a table or a code fence
# that the converter did not know would stay as its raw text).
html=$dir/reference.html
missing=0 sections=0
while IFS= read -r heading; do
  level=$(grep -o '#' <<<"${heading%% *}" | wc -l)
  title=$(sed 's/[][\.*^$|()+?{}]/\\&/g' <<<"${heading#* }")
  sections=$((sections + 1))
  id=$(grep -oE "<h$level id=\"s[0-9]+\">$title</h$level>" "$html" | head -1 | sed 's/.*id="\([^"]*\)".*/\1/')
  if [ -z "$id" ] || ! grep -qE "<a href=\"#$id\">$title</a>" "$html"; then
    echo "  no heading with a contents entry for: $heading"
    missing=$((missing + 1))
  fi
done < <(grep -E '^###? ' "$source/docs/reference.md")
[ "$sections" -gt 0 ] && [ "$missing" == 0 ] && ok "reference.html: $sections sections, each a heading in the contents" ||
  fail "reference.html: $missing of $sections sections missing"
fences=$(grep -c '^```tamblo' "$source/docs/reference.md")
tables=$(grep -c '^|---' "$source/docs/reference.md")
[ "$(grep -c '<pre><code class="language-tamblo">' "$html")" == "$fences" ] &&
  [ "$(grep -c '<table>' "$html")" == "$tables" ] && ! grep -qE '^(```|\|[-|]+)' "$html" &&
  grep -q '<meta charset="utf-8">' "$html" &&
  ok "reference.html: $fences examples as code, $tables tables, no Markdown left, charset given" ||
  fail "reference.html: examples, tables or charset wrong"

# ---- the zip's programs under Wine, run from the unpacked folder ----
source "$source/scripts/wine_desktop.sh"
installed=0
cleanup() {
  [ -n "${runner_pid:-}" ] && kill "$runner_pid" 2>/dev/null
  wine_desktop_down
  [ "$installed" == 1 ] && apt-get remove -y -qq tamblo >/dev/null 2>&1
  wait 2>/dev/null
}
trap cleanup EXIT
wine_desktop_up "$out/wine" --display-from 131 || { echo "FAIL: no Wine desktop"; exit 1; }
wine_desktop_keep "$probe"
W() { (cd "$dir" && timeout 60 wine "$@" 2>"$out/wine-err.txt" | tr -d '\r'); }

said=$(W tamblo-cli.exe --version)
[ "$said" == "tamblo $version" ] && ok "tamblo-cli.exe --version: $said" || fail "tamblo-cli.exe --version said '$said'"
report=$(W tamblo-cli.exe check 'examples\demo.txt')
rc=$?
[ "$rc" == 0 ] && [[ "$report" == *"0 个错误，0 个警告"* ]] && ok "tamblo-cli.exe check examples\\demo.txt: clean" ||
  fail "check of the example: exit $rc: $report"
W tamblo-cli.exe check 'examples\traps.txt' >/dev/null
rc=$?
[ "$rc" == 1 ] && ok "tamblo-cli.exe check examples\\traps.txt: exit 1, errors found" || fail "check of traps.txt: exit $rc"

# Packed by the unpacked tool with no runner named: the tamblo.exe beside it.
W tamblo-cli.exe pack 'examples\demo.txt' -o demo.exe >/dev/null
"$tool" pack --runner "$win/tamblo.exe" "$source/examples/demo.txt" -o "$out/demo-native.exe" 2>/dev/null
cmp -s "$dir/demo.exe" "$out/demo-native.exe" &&
  ok "the zip's example packs to the same program as the source's, with the runner beside the tool" ||
  fail "demo.exe is missing or differs from the native tool's package: $(cat "$out/wine-err.txt")"
printf '%s\r\n' "[自启动]<无>" "发布" "x" "鼠标移至[X321Y234]" "结束" >"$dir/moves.txt"
W tamblo-cli.exe pack moves.txt -o moves.exe >/dev/null || fail "pack moves.txt: $(cat "$out/wine-err.txt")"
timeout -s TERM 60 wine "$dir/moves.exe" >/dev/null 2>&1 &
runner_pid=$!
if W "$probe" wait TF_ex 10000; then
  at=""
  for _ in $(seq 1 30); do
    at=$(W "$probe" cursor 0)
    [ "$at" == "321 234" ] && break
    sleep 0.1
  done
  [ "$at" == "321 234" ] && ok "moves.exe started and its script moved the cursor to 321 234" ||
    fail "moves.exe started but the cursor is at '$at'"
else
  fail "moves.exe did not start"
fi
kill "$runner_pid" 2>/dev/null
wait "$runner_pid" 2>/dev/null
runner_pid=""

timeout -s TERM 60 wine "$dir/tamblo-spy.exe" >/dev/null 2>&1 &
spy_pid=$!
if W "$probe" wait TambloSpy 10000; then
  W "$probe" close TambloSpy
  for _ in $(seq 1 50); do kill -0 "$spy_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$spy_pid" 2>/dev/null && { fail "tamblo-spy.exe did not close"; kill "$spy_pid"; } ||
    ok "tamblo-spy.exe opened its window and closed when asked"
else
  fail "tamblo-spy.exe did not open its window"
  kill "$spy_pid" 2>/dev/null
fi
wine_desktop_down

# ---- the Debian package ----
if [ "$(id -u)" != 0 ]; then
  echo "skipped: installing the package needs root"
  [ "$status" == 0 ] && exit 77
  exit $status
fi
if dpkg-query -W -f='${Status}' tamblo 2>/dev/null | grep -q installed || [ -e /usr/bin/tamblo ] ||
  [ -e /usr/share/tamblo ]; then
  echo "FAIL: a tamblo is already installed on this system (dpkg, /usr/bin/tamblo or /usr/share/tamblo): not replaced"
  exit 1
fi
apt() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 -y -qq "$@" >"$out/apt.log" 2>&1; }
if apt install "$deb"; then
  installed=1
  ok "apt-get install $(basename "$deb")"
else
  cat "$out/apt.log"
  fail "apt-get install $(basename "$deb")"
fi
if [ "$installed" == 1 ]; then
  said=$(/usr/bin/tamblo --version)
  [ "$said" == "tamblo $version" ] && ok "/usr/bin/tamblo --version: $said" || fail "/usr/bin/tamblo --version said '$said'"
  cmp -s /usr/share/tamblo/tamblo.exe "$win/tamblo.exe" && ok "/usr/share/tamblo/tamblo.exe is the tested runner" ||
    fail "/usr/share/tamblo/tamblo.exe differs from $win/tamblo.exe"
  work=$out/packing
  mkdir -p "$work"
  cp "$source/examples/demo.txt" "$work/demo.txt"
  (cd "$work" && tamblo_out=$(/usr/bin/tamblo pack demo.txt -o found.exe 2>&1) || echo "$tamblo_out")
  cmp -s "$work/found.exe" "$out/demo-native.exe" &&
    ok "the installed tamblo pack found /usr/share/tamblo/tamblo.exe by itself" ||
    fail "the installed tool's program is missing or differs"
  if apt remove tamblo; then
    installed=0
    ok "apt-get remove tamblo"
  else
    cat "$out/apt.log"
    fail "apt-get remove tamblo"
  fi
  left=$(dpkg-query -W -f='${db:Status-Abbrev}' tamblo 2>/dev/null)
  [ ! -e /usr/bin/tamblo ] && [ ! -e /usr/share/tamblo ] && [[ -z "$left" || "$left" == un* ]] &&
    ok "removed: no /usr/bin/tamblo, no /usr/share/tamblo, dpkg holds nothing of it" ||
    fail "left behind after removal: $(ls -d /usr/bin/tamblo /usr/share/tamblo 2>/dev/null) dpkg status '$left'"
fi
exit $status
