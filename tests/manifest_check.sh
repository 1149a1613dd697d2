#!/usr/bin/env bash
# The runner, the recorder (tamblo-cli.exe) and the screen spy declare the
# same DPI awareness, so a point that the spy shows or the recorder records
# is the point the runner moves to: their embedded manifests must agree in
# everything but the name and the description.
#
#   manifest_check.sh RUNNER OTHER...
set -uo pipefail
manifest() {  # the embedded manifest, identity and description dropped
  strings -n 6 "$1" | sed -n '/<assembly/,/<\/assembly>/p' | grep -v -E '<assemblyIdentity|<description>'
}
runner=$(manifest "$1")
[ -n "$runner" ] || { echo "FAIL: $1 carries no manifest"; exit 1; }
status=0
for exe in "${@:2}"; do
  if [ "$(manifest "$exe")" == "$runner" ]; then
    echo "ok: $(basename "$exe") declares what $(basename "$1") declares"
  else
    echo "FAIL: the manifest of $exe differs from the runner's:"
    diff <(echo "$runner") <(manifest "$exe")
    status=1
  fi
done
# Every coordinate is a physical pixel on every monitor: per-monitor aware
# (version 2 where the system has it), and true/pm for systems that read
# only dpiAware. Without it a scaled display scales the coordinates but not
# the screen's pixels.
dpi=$(echo "$runner" | grep -i -E 'dpiAware|dpiAwareness' | sed 's/^ *//')
echo "DPI awareness of all: ${dpi:-none declared}"
if ! echo "$runner" | grep -q '<dpiAwareness[^>]*>PerMonitorV2, PerMonitor</dpiAwareness>' ||
  ! echo "$runner" | grep -q '<dpiAware[^>]*>true/pm</dpiAware>'; then
  echo "FAIL: $(basename "$1") does not declare per-monitor DPI awareness (PerMonitorV2, PerMonitor and true/pm)"
  status=1
fi
exit $status
