#!/usr/bin/env bash
# Runs a Windows program under Wine: wine-run.sh [--test] PREFIX PROGRAM [ARGUMENTS...]
# CTest calls it for every Windows test program, with --test. The scratch prefix is made on first use; the
# Wine server is kept running between programs (scripts/wine-stop.sh ends it), and every
# background process of Wine starts here with its output in a log file, so none of them
# holds on to the test's output pipe.
set -euo pipefail
test_program=false
if [[ $1 == --test ]]; then
  test_program=true
  shift
fi
source "$(dirname "$0")/wine-env.sh" "$1"
shift

if ! locale -a 2>/dev/null | grep -x 'ru_RU.utf8' >/dev/null; then
  echo "wine-run.sh: the locale ru_RU.UTF-8 is missing; scripts/install-deps.sh makes it" >&2
  exit 1
fi
mkdir -p "$WINEPREFIX"
(
  flock 9
  # Exit status 0: a new server, which the prefix's services still have to join.
  # (The lock's descriptor is closed for them, or the server would keep it locked.)
  if "$WINESERVER" -p </dev/null >/dev/null 2>&1 9>&-; then
    "$WINE" wineboot </dev/null >>"$WINEPREFIX/wineboot.log" 2>&1 9>&-
    # A crashing test must fail at once rather than wait in Wine's crash dialog.
    "$WINE" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
      </dev/null >>"$WINEPREFIX/wineboot.log" 2>&1 9>&-
  fi
  # Debian's Wine does not load the fonts of its own data folder (Tahoma among them, the
  # window's font, which every Windows has): they go where a Windows keeps its fonts.
  fonts=$WINEPREFIX/drive_c/windows/Fonts
  if [[ ! -e $fonts/tahoma.ttf ]]; then
    mkdir -p "$fonts"
    cp /usr/share/wine/fonts/*.ttf "$fonts/"
  fi
) 9>"$WINEPREFIX.lock"

if ! $test_program; then
  exec "$WINE" "$@"
fi

# Wine, rarely and under load (about one run in 3000), ends a process before it starts or in its
# loader after it ran: status 1 without a word, or the dynamic loader's complaint. A test program
# always says something, so such a run is made again, twice at most; its output is kept until
# it ends to tell.
output=$(mktemp -d)
trap 'rm -rf "$output"' EXIT
for attempt in 1 2 3; do
  status=0
  "$WINE" "$@" >"$output/out" 2>"$output/err" || status=$?
  if ! { [[ $status == 1 && ! -s $output/out && ! -s $output/err ]] ||
         grep -q 'Inconsistency detected by ld.so' "$output/err"; }; then
    break
  fi
  echo "wine-run.sh: Wine ended the run outside the program (attempt $attempt)" >&2
done
cat "$output/out"
cat "$output/err" >&2
exit "$status"
