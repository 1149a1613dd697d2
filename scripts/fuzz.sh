#!/usr/bin/env bash
# A fuzzing campaign with AFL++ and AddressSanitizer plus
# UndefinedBehaviorSanitizer (the fuzz preset: g++'s coverage hook, AFL++'s
# runtime), over five targets:
#   fuzz_package  arbitrary bytes as a packaged file
#   fuzz_run      arbitrary packages run on the simulated desktop, with events
#   fuzz_check    arbitrary bytes through the tamblo check lint
#   fuzz_source   arbitrary bytes as a script file, read in each encoding
#   fuzz_lsp      arbitrary bytes as a message and a script for the language server
#
#   bash scripts/fuzz.sh SECONDS [OUTDIR [TARGET...]]
#
# TARGET is package, check, run, source or lsp (default: all five). The campaigns
# run at once, or FUZZ_JOBS at a time (FUZZ_JOBS=1: one after the other, each
# with the processor to itself). Prints, per target, the executions, the
# executions per second over its run time, paths, crashes and hangs. Findings
# are left in OUTDIR/<target>/default/crashes; copy one to
# tests/fuzz/crashes/<target>/ to keep it as a regression input.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
out=${2:-build/fuzz-out}
shift $(($# < 2 ? $# : 2))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(package check run source lsp)
for target in "${targets[@]}"; do
  case $target in
    package | check | run | source | lsp) ;;
    *) echo "fuzz: no target $target (package, check, run, source, lsp)" >&2; exit 2 ;;
  esac
done
jobs_at_once=${FUZZ_JOBS:-${#targets[@]}}
if ! command -v afl-fuzz >/dev/null; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq afl++ >/dev/null
  else
    echo "fuzz: afl++ is missing; install it (apt-get install afl++)" >&2
    exit 1
  fi
fi
bash scripts/install_deps.sh build
export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1 AFL_QUIET=1
# A build directory configured for another compiler is configured afresh.
fresh=()
if [ -f build/fuzz/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*=\(/usr/bin/\)\?g++$' build/fuzz/CMakeCache.txt; then
  fresh=(--fresh)
fi
cmake --preset fuzz "${fresh[@]}" >/dev/null
cmake --build --preset fuzz -j"$(nproc)" >/dev/null
rm -rf "$out"
mkdir -p "$out"
bash tests/fuzz/make_corpus.sh "$out/seeds-all" >/dev/null
for target in "${targets[@]}"; do
  mkdir -p "$out/seeds-$target"
  case $target in
    package) cp "$out"/seeds-all/pkg-* "$out/seeds-$target/" ;;
    check | source | lsp) cp "$out"/seeds-all/script-* "$out/seeds-$target/" ;;
    run) cp "$out"/seeds-all/run-* "$out/seeds-$target/" ;;
  esac
  # -m none: AddressSanitizer reserves more address space than a memory limit allows.
  timeout $((seconds + 60)) afl-fuzz -i "$out/seeds-$target" -o "$out/$target" -m none -t 10000 -V "$seconds" \
    -- "build/fuzz/fuzz_$target" @@ >"$out/$target.log" 2>&1 &
  while [ "$(jobs -pr | wc -l)" -ge "$jobs_at_once" ]; do wait -n || true; done
done
wait || true
printf '%-14s %12s %9s %8s %8s %8s %8s\n' target executions 'exec/s' seconds paths crashes hangs
for target in "${targets[@]}"; do
  stats="$out/$target/default/fuzzer_stats"
  if [ ! -f "$stats" ]; then
    echo "fuzz_$target: no statistics (see $out/$target.log)"
    continue
  fi
  get() { awk -F' *: *' -v k="$1" '$1 == k { print $2 }' "$stats"; }
  # Executions over the campaign's run time, calibration included.
  done_=$(get execs_done) run_time=$(get run_time)
  rate=$(awk -v n="$done_" -v t="$run_time" 'BEGIN { printf "%.1f", (t > 0 ? n / t : 0) }')
  printf '%-14s %12s %9s %8s %8s %8s %8s\n' "fuzz_$target" "$done_" "$rate" "$run_time" "$(get corpus_count)" \
    "$(get saved_crashes)" "$(get saved_hangs)"
done
crashes=$(find "$out"/*/default/crashes -type f -name 'id:*' 2>/dev/null | wc -l)
[ "$crashes" = 0 ] || { echo "fuzz: $crashes crashing inputs under $out"; exit 1; }
