#!/usr/bin/env bash
# Starts the program from a build tree. Until the window exists it shows the tool's help.
set -euo pipefail
build=${1:-build}
if [[ -x "$build/app/statswitch" ]]; then
  if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "statswitch needs a graphical display, and none is set (DISPLAY is empty)." >&2
    echo "Start it from a desktop session, or under Xvfb: xvfb-run $build/app/statswitch" >&2
    exit 1
  fi
  exec "$build/app/statswitch"
fi
exec "$build/cli/safeini" --help
