#!/usr/bin/env bash
# Ends the Wine server of a scratch prefix and every Windows process in it: wine-stop.sh PREFIX
set -euo pipefail
source "$(dirname "$0")/wine-env.sh" "$1"
[[ -d "$WINEPREFIX" ]] || exit 0
"$WINESERVER" -k </dev/null >/dev/null 2>&1 || true
