#!/usr/bin/env bash
# Makes the release archives, each by CPack from one build of its preset:
#   build/release/tamblo-VERSION-win32.zip   (cpack --preset win32, from build/win)
#   build/release/tamblo_VERSION_amd64.deb   (cpack --preset deb, from build/native)
# The builds are the ones `bash scripts/test.sh` tests; the version is the
# project's (CMakeLists.txt).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh all
jobs=$(nproc)
cmake --preset win >/dev/null
cmake --build --preset win -j"$jobs"
cmake --preset native >/dev/null
cmake --build --preset native -j"$jobs"
rm -rf build/release
cpack --preset win32
cpack --preset deb
# CPack's staging folder is no part of the release.
rm -rf build/release/_CPack_Packages
ls -l build/release
