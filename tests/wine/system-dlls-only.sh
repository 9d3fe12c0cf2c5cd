#!/usr/bin/env bash
# Fails when a Windows program imports a DLL that Windows itself does not ship: the programs are
# linked statically and must run on a bare system. system-dlls-only.sh OBJDUMP PROGRAM...
set -euo pipefail
objdump=$1
shift
system='^(kernel32|user32|gdi32|advapi32|shell32|comctl32|comdlg32|ole32|oleaut32|uxtheme|msvcrt|ntdll|ws2_32|version|shlwapi)\.dll$'
status=0
for program in "$@"; do
  while read -r dll; do
    if ! [[ ${dll,,} =~ $system ]]; then
      echo "$program imports $dll, which Windows does not ship"
      status=1
    fi
  done < <("$objdump" -p "$program" | awk '/DLL Name:/ {print $3}')
done
exit $status
