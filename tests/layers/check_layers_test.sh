#!/usr/bin/env bash
# The include check must refuse each kind of upward include in the fixture
# tree upward/ (and only those: tools/lint/check.cpp, which includes a header
# beside it, a lower tool layer and a src/ layer, is allowed), so a check
# that silently passes everything cannot go unnoticed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(bash "$here/../../scripts/check_layers.sh" "$here/upward")
rc=$?
expected='src/host/hotkeys.cpp:2: includes "tools/os/tool_platform.h": tools/os is above host
src/platform/sim/sim_desktop.h:3: includes "platform/win32/win32_platform.h": platform/sim and platform/win32 are separate desktops
src/script/script_package.cpp:2: "tool_platform.h" is not beside the file (a tools/ header from src/?)
src/ui/dialog.h:3: includes "host/host.h": host is above ui
tools/os/terminal.h:3: includes "tools/lint/check.h": tools/lint is above tools/os
tools/stray.cpp: folder "tools" is not in the layer stack
includes must run downward: script, platform, sysops, ui, actions, interp, host, runner, tools (os, input, lint, cli, authoring, lsp)'
if [[ $rc -ne 1 || $out != "$expected" ]]; then
  echo "check_layers.sh on the fixture: exit $rc, output:"
  echo "$out"
  echo "expected exit 1 and:"
  echo "$expected"
  exit 1
fi
echo "the include check refuses the six upward includes and misplaced files of the fixture"
