#!/usr/bin/env bash
# Makes the Windows installer from the build and proves it under Wine: a silent install puts
# both programs under Program Files with a Start-menu shortcut and an installed-programs entry,
# the installed safeini.exe works, and a silent uninstall takes all of it away again.
# Usage: windows-installer.sh PREFIX CPACK CPACK-CONFIG
set -euo pipefail

prefix=$1
cpack=$2
config=$3
scripts=$(dirname "$0")/../../scripts
work=$(mktemp -d)
trap '"$scripts/wine-stop.sh" "$prefix"; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

wine_run() {
  "$scripts/wine-run.sh" "$prefix" "$@" </dev/null
}

# The installed-programs entry, in either view of the registry.
entry='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\statswitch'
has_entry() {
  wine_run reg query "$entry" /reg:64 >/dev/null 2>&1 ||
    wine_run reg query "$entry" /reg:32 >/dev/null 2>&1
}

"$cpack" -G NSIS --config "$config" -B "$work" -D CPACK_OUTPUT_FILE_PREFIX="$work" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log"
  fail "no installer was made"
}
installer=$(find "$work" -maxdepth 1 -name 'statswitch-*.exe' | head -n1)
[[ -n $installer ]] || fail "no installer among $(ls "$work")"

"$scripts/wine-stop.sh" "$prefix"
wine_run cmd /c exit
source "$scripts/wine-env.sh" "$prefix"
drive_c=$WINEPREFIX/drive_c
installed=$drive_c/Program\ Files/statswitch
shortcuts() {
  find "$drive_c" -path '*Start Menu*' -iname 'statswitch*.lnk'
}
# What an earlier run that failed half-way may have left.
rm -rf "$installed"
for view in 64 32; do wine_run reg delete "$entry" /reg:$view /f >/dev/null 2>&1 || true; done

echo "--- silent install"
wine_run "$installer" /S || fail "the installer ended with exit code $?"
for program in statswitch safeini; do
  [[ -f $installed/bin/$program.exe ]] || fail "$program.exe is not installed"
done
[[ ! -e $installed/sdk ]] || fail "the development files came without being asked for"
[[ -n $(shortcuts) ]] || fail "no Start-menu shortcut"
has_entry || fail "no installed-programs entry"

echo "--- the installed safeini.exe"
ini='C:\installer-test.ini'
wine_run "C:\\Program Files\\statswitch\\bin\\safeini.exe" set "$ini" Test Key installed
value=$(wine_run "C:\\Program Files\\statswitch\\bin\\safeini.exe" get "$ini" Test Key)
# (Wine's console may end the line with CR LF; the bytes are another test's business.)
[[ ${value%$'\r'} == installed ]] || fail "safeini.exe read back '$value'"
rm -f "$drive_c/installer-test.ini"

echo "--- silent uninstall"
# The uninstaller copies itself away and goes on in the background: wait for it to finish.
wine_run "C:\\Program Files\\statswitch\\Uninstall.exe" /S
for _ in $(seq 120); do
  [[ ! -e $installed ]] && ! has_entry && break
  sleep 0.5
done
[[ ! -e $installed ]] || fail "left behind: $(find "$installed")"
has_entry && fail "the installed-programs entry is still there"
[[ -z $(shortcuts) ]] || fail "shortcuts left behind: $(shortcuts)"
echo "1 passed, 0 failed"
