#!/usr/bin/env bash
# The process tests of lsp_tests against tamblo-cli.exe lsp under Wine:
# framing errors, shutdown and exit status, a 10 MB document, through
# Wine's pipes and in binary mode on Windows' side.
# Usage: lsp_wine_test.sh LSP_TESTS TAMBLO_CLI_EXE WORKDIR
set -uo pipefail
tests=$1 cli=$2 work=$3
command -v wine >/dev/null || { echo "wine is missing: bash scripts/install_deps.sh wine"; exit 1; }
mkdir -p "$work"
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ! -e $WINEPREFIX/system.reg ]]; then
  timeout 180 wineboot -i >/dev/null 2>&1 || { echo "wineboot failed"; exit 1; }
fi
TAMBLO_LSP_TOOL=$cli TAMBLO_LSP_WRAPPER=wine timeout 600 "$tests" --gtest_filter='LspProcessTest.*'
rc=$?
timeout 30 wineserver -k 2>/dev/null
exit $rc
