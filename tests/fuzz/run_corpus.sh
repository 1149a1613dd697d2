#!/usr/bin/env bash
# Regression run of the fuzz targets: every corpus input and every past
# finding under tests/fuzz/crashes must run through without a crash.
set -euo pipefail
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$here/make_corpus.sh" "$work" >/dev/null
status=0
for target in package check run source lsp; do
  files=("$work"/*)
  [ -d "$here/crashes/$target" ] && files+=("$here/crashes/$target"/*)
  for f in "${files[@]}"; do
    [ -f "$f" ] || continue
    if ! timeout 60 "$bin/fuzz_$target" "$f" >/dev/null 2>&1; then
      echo "fuzz_$target fails on $f"
      status=1
    fi
  done
done
[ "$status" = 0 ] && echo "fuzz regression: all inputs pass"
exit $status
