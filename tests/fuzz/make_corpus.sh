#!/usr/bin/env bash
# Seeds for the fuzz targets: the example scripts and the test scripts, as
# code page 936 package texts (and, for the package target, packaged files,
# among them the signed programs of seeds/*.exe).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/corpus}
mkdir -p "$out"
i=0
for f in "$here"/../../examples/*.txt "$here"/seeds/*.txt; do
  [ -e "$f" ] || continue
  gbk=$(mktemp)
  iconv -f UTF-8 -t GBK "$f" | sed 's/$/\r/' >"$gbk"
  cp "$gbk" "$out/script-$i"
  # 16 event bytes in front for the run target.
  { printf '\x01\x22\x41\x63\x80\x02\x45\x00\x07\xa0\x01\x41\x62\x03\x81\x00'; cat "$gbk"; } >"$out/run-$i"
  # A packaged file for the package target.
  { printf 'MZ'; head -c 62 /dev/zero; cat "$gbk"; n=$(($(stat -c %s "$gbk") + 4));
    printf "\\x$(printf %02x $((n & 255)))\\x$(printf %02x $(((n >> 8) & 255)))\\x$(printf %02x $(((n >> 16) & 255)))\\x$(printf %02x $(((n >> 24) & 255)))"; } >"$out/pkg-$i"
  rm -f "$gbk"
  i=$((i + 1))
done
# Packaged files of other layouts for the package target: a signed program
# (PE headers whose security directory names a certificate table after the
# package).
for f in "$here"/seeds/*.exe; do
  [ -e "$f" ] || continue
  cp "$f" "$out/pkg-$(basename "$f" .exe)"
done
echo "corpus: $i scripts in $out"
