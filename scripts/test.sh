#!/usr/bin/env bash
# Builds everything and runs every test: unit tests (also under ASan and
# UBSan), the warning-free Windows build, and the end-to-end tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh all
jobs=$(nproc)

echo "== Windows build (i686, warnings are errors)"
cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DTAMBLO_WERROR=ON >/dev/null
cmake --build build/win -j"$jobs"

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DTAMBLO_SANITIZE=ON -DTAMBLO_BENCH=OFF -DTAMBLO_WERROR=ON >/dev/null
cmake --build build/asan -j"$jobs"
(cd build/asan && ctest --output-on-failure -j"$jobs")

echo "== native build: unit tests and end-to-end tests under Wine"
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAMBLO_WERROR=ON \
  -DTAMBLO_E2E_RUNNER="$PWD/build/win/tamblo.exe" -DTAMBLO_E2E_PROBE="$PWD/build/win/probe.exe" \
  -DTAMBLO_E2E_WIN32_TEST="$PWD/build/win/win32_layer_test.exe" -DTAMBLO_E2E_CLI="$PWD/build/win/tamblo-cli.exe" >/dev/null
cmake --build build/native -j"$jobs"
(cd build/native && ctest --output-on-failure -j"$jobs")
echo "== a short fuzzing campaign (AFL++ with ASan and UBSan)"
bash scripts/fuzz.sh 60 build/fuzz-ci
echo "== all tests passed"
