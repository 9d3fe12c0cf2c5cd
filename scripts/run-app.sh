#!/usr/bin/env bash
# Starts the program from a build tree; a build without the window shows the tool's help.
set -euo pipefail
build=${1:-build}
if [[ -x "$build/app/statswitch" ]]; then
  if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "statswitch needs a graphical display, and none is set (DISPLAY is empty)." >&2
    echo "Start it from a desktop session, or under Xvfb: xvfb-run $build/app/statswitch" >&2
    exit 1
  fi
  # A build with the sanitizers would report, on closing, what the toolkit's libraries keep.
  root=$(cd "$(dirname "$0")/.." && pwd)
  export LSAN_OPTIONS="suppressions=$root/tests/app/toolkit-leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  exec "$build/app/statswitch"
fi
exec "$build/cli/safeini" --help
