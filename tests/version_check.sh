#!/usr/bin/env bash
# The one version number: `tamblo --version` and the runner's VERSIONINFO
# (the fixed file and product versions and both version strings) say VERSION.
#
#   version_check.sh TAMBLO RUNNER VERSION
set -uo pipefail
tool=$1 runner=$2 version=$3
status=0
fail() { echo "FAIL: $*"; status=1; }
said=$("$tool" --version)
[ "$said" == "tamblo $version" ] && echo "ok: tamblo --version: $said" || fail "tamblo --version said '$said'"
# The strings of the resource are UTF-16LE: each name is followed by its value.
for name in FileVersion ProductVersion; do
  value=$(strings -el "$runner" | grep -A1 -x "$name" | sed -n 2p)
  [ "$value" == "$version.0" ] && echo "ok: $name $value" || fail "$name is '$value', not $version.0"
done
# VS_FIXEDFILEINFO: the signature FEEF04BD, the struct version, then the file
# version (most significant, least significant) and the product version, as
# little-endian words holding major<<16|minor and patch<<16|0.
offset=$(LC_ALL=C grep -obUaP '\xbd\x04\xef\xfe' "$runner" | head -1 | cut -d: -f1)
if [ -z "$offset" ]; then
  fail "no VS_FIXEDFILEINFO in $runner"
else
  read -r -a words < <(od -An -tu2 -j $((offset + 8)) -N 16 "$runner")
  IFS=. read -r major minor patch <<<"$version"
  fixed="${words[1]}.${words[0]}.${words[3]} ${words[5]}.${words[4]}.${words[7]}"
  [ "$fixed" == "$major.$minor.$patch $major.$minor.$patch" ] && echo "ok: fixed file and product version $fixed" ||
    fail "fixed versions are $fixed, not $version"
fi
exit $status
