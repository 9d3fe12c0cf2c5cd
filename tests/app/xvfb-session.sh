# Helpers for driving the program on a private X server; sourced by the end-to-end test and
# by scripts/screenshots.sh. A script starts the server, then one program at a time, and calls
# end_session on its way out.

# start_xvfb [SCREEN] [DPI]: starts Xvfb on a display number it picks itself and exports
# DISPLAY; XVFB_PID names the server.
start_xvfb() {
  local screen=${1:-1024x768x24} dpi=${2:-96} display_file
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "$screen" -dpi "$dpi" -nolisten tcp -noreset \
    3>"$display_file" >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 200); do
    [[ -s $display_file ]] && break
    sleep 0.05
  done
  if [[ ! -s $display_file ]]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$(head -n1 "$display_file")"
  rm -f "$display_file"
  # Qt wants a private runtime folder and complains at each start when there is none.
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
}

stop_xvfb() {
  if [[ -n ${XVFB_PID:-} ]]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
    rm -rf "$XDG_RUNTIME_DIR"
  fi
}

# wait_for_window NAME-PATTERN: prints the id of a shown window whose name matches.
wait_for_window() {
  local id
  id=$(timeout 20 xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
  if [[ -z $id ]]; then
    echo "no window named like '$1' appeared" >&2
    return 1
  fi
  echo "$id"
}

# press WINDOW-ID KEY: a key press and release sent to the window. Without a window manager
# nothing activates windows, but the focused control of the window still gets the key. (xdotool
# remarks on stderr that the server reports no focused window; its exit code tells failures.)
press() {
  xdotool key --window "$1" "$2" 2>/dev/null
}

# start_program COMMAND...: starts the program in the background; APP_PID names it.
start_program() {
  "$@" &
  APP_PID=$!
}

kill_program() {
  if [[ -n ${APP_PID:-} ]]; then
    kill "$APP_PID" 2>/dev/null || true
    wait "$APP_PID" 2>/dev/null || true
    APP_PID=
  fi
}

end_session() {
  kill_program
  stop_xvfb
}
