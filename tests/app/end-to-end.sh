#!/usr/bin/env bash
# The built program on a private X server, driven from outside like a user would: what it
# writes to the settings file for each key press, and how it starts when its read fails.
# Usage: end-to-end.sh STATSWITCH FAULTY-STATSWITCH XWINDOW
set -euo pipefail

statswitch=$1
faulty=$2
xwindow=$3
here=$(dirname "$0")
# shellcheck source=xvfb-session.sh
source "$here/xvfb-session.sh"

for tool in Xvfb xdotool xprop openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'end_session; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

settings=$work/cnf.ini
expect_file() {  # expect_file VALUE: waits until the settings file holds just that key value
  local expected
  expected=$(printf '[ABD]\r\nRecompute=%s\r\n' "$1" | od -c)
  for _ in $(seq 200); do
    [[ -f $settings && $(od -c <"$settings") == "$expected" ]] && return 0
    sleep 0.05
  done
  fail "expected Recompute=$1, the file holds: $(od -c <"$settings" 2>/dev/null || echo nothing)"
}

# close_program WINDOW-ID: closes the window as the user does; the program must end at once,
# with exit code 0, and write nothing on its way out.
close_program() {
  local before status=0
  before=$(od -c <"$settings" 2>/dev/null || echo none)
  "$xwindow" close "$1"
  for _ in $(seq 200); do
    kill -0 "$APP_PID" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$APP_PID" 2>/dev/null && fail "the program went on after its window was closed"
  wait "$APP_PID" || status=$?
  APP_PID=
  [[ $status == 0 ]] || fail "the program ended with exit code $status"
  [[ $(od -c <"$settings" 2>/dev/null || echo none) == "$before" ]] || fail "closing wrote the file"
}

start_xvfb
export WINDIR=$work
caption='ЗЕЛВАРС: средство для управления сбором статистики по индексам БД'

echo "--- the window, and what each press writes"
start_program "$statswitch"
window=$(wait_for_window 'ЗЕЛВАРС')
[[ $(xdotool getwindowname "$window") == "$caption" ]] || fail "caption: $(xdotool getwindowname "$window")"
eval "$(xdotool getwindowgeometry --shell "$window")"
[[ $WIDTH == 504 && $HEIGHT == 236 ]] || fail "client area ${WIDTH}x$HEIGHT"
[[ ! -e $settings ]] || fail "the settings file was made at start-up"
press "$window" space
expect_file 0
press "$window" space
expect_file 1
# Another process disables the switch while the window shows it enabled: a press still
# writes the opposite of what the window shows.
printf '[ABD]\r\nRecompute=00\r\n' >"$settings"
press "$window" space
expect_file 0
close_program "$window"

echo "--- a failed read at start-up"
rm -f "$settings"
start_program "$faulty" failed-read
box=$(wait_for_window '^statswitch$')
if xdotool search --onlyvisible --name 'ЗЕЛВАРС' >/dev/null; then
  fail "the window was shown before the error box was answered"
fi
# Space presses the box's OK button when the key comes up again. Return would close the box on
# its way down, and the key's way up would then find no box.
press "$box" space
window=$(wait_for_window 'ЗЕЛВАРС')
[[ ! -e $settings ]] || fail "the failed start wrote the settings file"
press "$window" space
expect_file 1
close_program "$window"

echo "--- the window in a window manager's frame, centred as a whole"
openbox >/dev/null 2>&1 &
WM_PID=$!
trap 'kill "$WM_PID" 2>/dev/null || true; end_session; rm -rf "$work"' EXIT
for _ in $(seq 200); do  # a window shown before the manager runs gets no frame
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' && break
  sleep 0.05
done
start_program "$statswitch"
window=$(wait_for_window 'ЗЕЛВАРС')
frame=
for _ in $(seq 100); do  # the manager frames the window as it maps it
  frame=$(xprop -id "$window" _NET_FRAME_EXTENTS | grep -o '[0-9]\+, [0-9]\+, [0-9]\+, [0-9]\+$') && break
  sleep 0.05
done
[[ -n $frame ]] || fail "the window manager put no frame round the window"
IFS=', ' read -r left right top bottom <<<"$frame"
screen=$(xdotool getdisplaygeometry)
expected_left=$(((${screen% *} - (left + 504 + right)) / 2 + left))
expected_top=$(((${screen#* } - (top + 236 + bottom)) / 2 + top))
# client_position: where the client area is on the screen, as "X Y". (xdotool adds the frame's
# offset once too often for a framed window.)
client_position() {
  xwininfo -id "$window" | sed -n 's/^ *Absolute upper-left [XY]: *//p' | paste -sd ' '
}
position=
for _ in $(seq 100); do  # the window goes to its place once it knows its frame
  position=$(client_position)
  [[ $position == "$expected_left $expected_top" ]] && break
  sleep 0.05
done
[[ $position == "$expected_left $expected_top" ]] ||
  fail "client area at $position in a frame of $frame; centred, it would be at $expected_left $expected_top"
close_program "$window"

echo "1 passed, 0 failed"
