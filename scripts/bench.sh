#!/usr/bin/env bash
# Builds the benchmarks and prints their figures, then one table of every
# figure beside its goal: the execution loop, the package load, section
# lookup and stop latency (native, simulated desktop), the tamblo command on
# a 200 MB script and an endless loop, the language server on a script of
# 10,000 lines, the runner's size, and the colour search, hotkey latency,
# memory and the CPU of a waiting run under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh all
jobs=$(nproc)
cmake --preset win >/dev/null
cmake --build --preset win -j"$jobs" >/dev/null
cmake --preset native >/dev/null
cmake --build --preset native -j"$jobs" >/dev/null
mkdir -p build/bench
native=build/bench/native.txt wine=build/bench/wine.txt

echo "== execution loop, package load, section lookup, stop latency (best of 3 runs each)"
build/native/bench_dispatch --benchmark_min_time=0.5 --benchmark_repetitions=3 --benchmark_color=false 2>/dev/null |
  grep -v '^\(---\|Benchmark\)' | tee "$native" | sed '/^figure/,$d'
echo "== the tamblo command: check and pack of a 200 MB script, sim of an endless loop"
tool=build/bench/tool.txt
build/native/tool_bench build/native/tamblo build/bench | tee "$tool" | sed '/^figure/,$d'
echo "== the language server: change to diagnostics and memory for a script of 10,000 lines"
lsp=build/bench/lsp.txt
build/native/lsp_bench build/native/tamblo | tee "$lsp" | sed '/^figure/,$d'
echo "== colour search, hotkey latency and memory under Wine"
bash tests/e2e/run_e2e.sh --runner build/win/tamblo.exe --probe build/win/probe.exe --tool build/native/tamblo \
  --out build/bench --bench build/win/colour_bench.exe none |
  grep -v '^e2e: \(preparing\|prefix\|scenarios\|0 passed\)' | tee "$wine"

# The table: the native rows as printed, then the rows measured here.
row() { printf '%-52s %12s %12s\n' "$1" "$2" "$3"; }
pick() { sed -n "$1" "$wine" | head -1; }
echo
echo "== all figures"
sed -n '/^figure/,$p' "$native"
sed -n '/^figure/,$p' "$tool" | tail -n +2
sed -n '/^figure/,$p' "$lsp" | tail -n +2
row "runner size, stripped i686 (bytes)" "$(stat -c %s build/win/tamblo.exe)" "<= 196608"
row "colour search: per-point GetPixel / search (x)" "$(pick 's/.*per-point \/ search *\([0-9.]*\) x.*/\1/p')" ">= 1000"
row "colour search: search / bare BitBlt + scan (x)" "$(pick 's/.*search \/ bare capture *\([0-9.]*\) x.*/\1/p')" "<= 1.1"
row "hotkey to first action under Wine, median (ms)" "$(pick 's/.*median of 20: \([0-9.]*\) ms.*/\1/p')" "<= 50"
row "CPU of a runner waiting 10 s in 延时 (% of a core)" "$(pick 's/.*waiting CPU, cpudelay for 10 s: runner \([0-9.]*\) %.*/\1/p')" "<= 0.5"
row "  the Wine server meanwhile (% of a core)" "$(pick 's/.*waiting CPU, cpudelay for 10 s: .*wine server \([0-9.]*\) %.*/\1/p')" "(shown)"
row "CPU of a runner waiting 10 s in 当单击 (% of a core)" "$(pick 's/.*waiting CPU, cpukey for 10 s: runner \([0-9.]*\) %.*/\1/p')" "<= 0.5"
row "  the Wine server meanwhile (% of a core)" "$(pick 's/.*waiting CPU, cpukey for 10 s: .*wine server \([0-9.]*\) %.*/\1/p')" "(shown)"
row "hotkey during a waiting run to its action, median (ms)" "$(pick 's/.*during a waiting run to its action, median of 10: \([0-9.]*\) ms.*/\1/p')" "<= 50"
row "private bytes after start-up" "$(pick 's/.*after start-up.*private \([0-9]*\),.*/\1/p')" "(shown)"
row "commit (pagefile) bytes after start-up" "$(pick 's/.*after start-up.*pagefile \([0-9]*\),.*/\1/p')" "(shown)"
row "commit (pagefile) bytes after 20 runs and trims" "$(pick 's/.*after 20 runs.*pagefile \([0-9]*\),.*/\1/p')" "(shown)"
row "working set after 20 runs and trims (bytes)" "$(pick 's/.*after 20 runs.*working set \([0-9]*\).*/\1/p')" "(shown)"
