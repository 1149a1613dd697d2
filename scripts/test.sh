#!/usr/bin/env bash
# Builds everything and runs every test: the source format, the warning-free
# Windows build, the unit tests (also under ASan and UBSan), the tests of the
# Windows build under Wine (version, install and pack, end-to-end, the
# release archives), the fuzz corpus and a short fuzzing campaign. Each build
# is a CMake preset (CMakePresets.json).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh all
jobs=$(nproc)

echo "== source format (clang-format)"
bash scripts/check_format.sh

echo "== Windows build (i686, warnings are errors)"
cmake --preset win >/dev/null
cmake --build --preset win -j"$jobs"

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"

echo "== native build: unit tests"
cmake --preset native >/dev/null
cmake --build --preset native -j"$jobs"
ctest --preset native -j"$jobs"

echo "== the Windows build under Wine: version, install and pack, release archives, end-to-end tests"
ctest --preset win

echo "== a short fuzzing campaign (AFL++ with ASan and UBSan)"
bash scripts/fuzz.sh 60 build/fuzz-ci
echo "== all tests passed"
