#!/usr/bin/env bash
# Builds the benchmarks and prints their figures: the execution loop's
# dispatch rate (native) and the colour search under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh all
jobs=$(nproc)
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=MinSizeRel >/dev/null
cmake --build build/win -j"$jobs" >/dev/null
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j"$jobs" >/dev/null
echo "== dispatch"
build/native/bench_dispatch --benchmark_min_time=0.5 --benchmark_repetitions=3 2>/dev/null |
  grep -v '^\(---\|Benchmark\)'
echo "== runner size"
echo "build/win/tamblo.exe: $(stat -c %s build/win/tamblo.exe) bytes, stripped and static (goal: at most 196608)"
echo "== colour search, hotkey latency and memory under Wine"
bash tests/e2e/run_e2e.sh --runner build/win/tamblo.exe --probe build/win/probe.exe --tool build/native/tamblo \
  --out build/bench --bench build/win/colour_bench.exe none | grep -v '^e2e: \(preparing\|prefix\|scenarios\|0 passed\)'
