#!/usr/bin/env bash
# Runs the window's table test on a private X server of the given density.
# Usage: window-table.sh DPI TEST-PROGRAM [ARGUMENTS...]
set -euo pipefail
dpi=$1
shift
# shellcheck source=xvfb-session.sh
source "$(dirname "$0")/xvfb-session.sh"
if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed"
  exit 77
fi
trap end_session EXIT
start_xvfb 1024x768x24 "$dpi"
# Qt takes the density from the X resources of a desktop session; here it is told directly.
export QT_QPA_PLATFORM=xcb QT_FONT_DPI=$dpi WINDOW_TABLE_DPI=$dpi
"$@"
