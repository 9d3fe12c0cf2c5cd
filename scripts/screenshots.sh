#!/usr/bin/env bash
# Takes pictures of the window on a private X server, in each state it can show:
#   enabled.png      no settings file: the statistics pass is on
#   disabled.png     after one press of the button
#   slow-write.png   a press whose write is refused and retried for a second: the new state
#                    is on the screen while the write goes on
#   write-error-box.png  the box shown when that write gives up
#   failed-write.png the window after that box: still the new state
#   error-box.png    the box shown when the settings cannot be read at start-up
#   failed-read.png  the window after that box: its texts as described
#   enabled-144dpi.png  the window on a screen of 144 pixels per inch
# Usage: scripts/screenshots.sh [BUILD-DIR] [OUT-DIR]  (OUT-DIR defaults to BUILD-DIR/screenshots)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
out=${2:-$build/screenshots}
# shellcheck source=../tests/app/xvfb-session.sh
source "$root/tests/app/xvfb-session.sh"

cmake --build "$build" --target statswitch statswitch_faulty xwindow >/dev/null
statswitch=$build/app/statswitch
faulty=$build/tests/app/faulty/statswitch
xwindow=$build/tests/app/xwindow

mkdir -p "$out"
work=$(mktemp -d)
trap 'end_session; rm -rf "$work"' EXIT
export WINDIR=$work

# start COMMAND...: the program from no settings file, its remarks kept off the output.
start() {
  rm -f "$work/cnf.ini"
  start_program "$@" 2>/dev/null
}

# shot WINDOW-ID NAME [SECONDS]: waits for the window to be drawn, then saves it.
shot() {
  sleep "${3:-0.5}"
  "$xwindow" grab "$1" "$out/$2.png"
  echo "$out/$2.png"
}

start_xvfb
start "$statswitch"
window=$(wait_for_window 'ЗЕЛВАРС')
shot "$window" enabled
press "$window" space
shot "$window" disabled
kill_program

start "$faulty" slow-write
window=$(wait_for_window 'ЗЕЛВАРС')
press "$window" space
shot "$window" slow-write 0.3
box=$(wait_for_window '^statswitch$')
shot "$box" write-error-box
press "$box" space
shot "$window" failed-write
kill_program

start "$faulty" failed-read
box=$(wait_for_window '^statswitch$')
shot "$box" error-box
press "$box" space
window=$(wait_for_window 'ЗЕЛВАРС')
shot "$window" failed-read
kill_program

# Qt takes the density from the X resources of a desktop session; here it is told directly.
start env QT_FONT_DPI=144 "$statswitch"
window=$(wait_for_window 'ЗЕЛВАРС')
shot "$window" enabled-144dpi
kill_program
