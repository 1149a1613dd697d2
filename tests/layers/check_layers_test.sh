#!/usr/bin/env bash
# The include check must refuse each kind of upward include in the fixture
# tree upward/ (and only those: the tools' own includes are allowed), so a
# check that silently passes everything cannot go unnoticed.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$(bash "$here/../../scripts/check_layers.sh" "$here/upward")
rc=$?
expected='src/platform/sim/sim_desktop.h:3: includes "platform/win32/win32_platform.h": platform/sim and platform/win32 are separate desktops
src/script/script_package.cpp:2: "tool_platform.h" is not beside the file (a tools/ header from src/?)
src/ui/dialog.h:3: includes "host/host.h": host is above ui
includes must run downward: script, platform, sysops, ui, actions, interp, host, runner, tools'
if [[ $rc -ne 1 || $out != "$expected" ]]; then
  echo "check_layers.sh on the fixture: exit $rc, output:"
  echo "$out"
  echo "expected exit 1 and:"
  echo "$expected"
  exit 1
fi
echo "the include check refuses the three upward includes of the fixture"
