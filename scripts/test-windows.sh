#!/usr/bin/env bash
# Runs the Windows build's tests under Wine: test-windows.sh BUILD_DIR [CTEST OPTIONS...]
# The tests start the prefix's Wine server as they need it; it is ended here however they end.
set -euo pipefail
build=$(realpath "$1")
shift
scripts=$(dirname "$(realpath "$0")")
trap '"$scripts/wine-stop.sh" "$build/wineprefix"' EXIT
cd "$build"
ctest --output-on-failure "$@"
