#!/usr/bin/env bash
# Runs the window tests under Wine on a private X server.
# Usage: window-under-wine.sh PREFIX LOCALE DPI TESTS STATSWITCH FAULTY-STATSWITCH
# The prefix is the window tests' own: Wine's desktop draws on the display of the server that
# was running when it started, so the prefix's Wine server runs only as long as this test.
set -euo pipefail

prefix=$1
locale=$2
dpi=$3
shift 3
here=$(dirname "$0")
scripts=$here/../../../scripts
# shellcheck source=../xvfb-session.sh
source "$here/../xvfb-session.sh"

if ! command -v Xvfb >/dev/null; then
  echo "SKIP: Xvfb is not installed"
  exit 77
fi

"$scripts/wine-stop.sh" "$prefix"
start_xvfb
trap '"$scripts/wine-stop.sh" "$prefix"; stop_xvfb' EXIT
# Makes the prefix, or starts its server, with the desktop on this display.
"$scripts/wine-run.sh" "$prefix" cmd /c exit </dev/null

# shellcheck source=../../../scripts/wine-env.sh
source "$scripts/wine-env.sh" "$prefix"
# The screen's density, which Wine takes from the user's settings when its server starts.
"$scripts/wine-run.sh" "$prefix" reg add 'HKCU\Control Panel\Desktop' /v LogPixels \
  /t REG_DWORD /d "$dpi" /f </dev/null >/dev/null
"$scripts/wine-stop.sh" "$prefix"
"$scripts/wine-run.sh" "$prefix" cmd /c exit </dev/null
# The locale gives Wine its ANSI code page: 1251 for Russian, 1252 for C.
export LC_ALL=$locale
"$WINE" "$@" </dev/null
