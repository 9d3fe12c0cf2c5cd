#!/usr/bin/env bash
# Time and peak memory of a read of one key and of a section's listing on each hostile file
# (hostile_files.py), as `safeini` does them.
# Usage: hostile-readers.sh SAFEINI MEBIBYTES...
set -euo pipefail
safeini=$1
shift
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf '%-8s %-15s %-6s %10s %12s %s\n' MiB file command seconds "peak KiB" result
for mebibytes in "$@"; do
  python3 "$(dirname "$0")/hostile_files.py" "$dir" "$mebibytes"
  for file in headers keys long-head; do
    for command in get keys; do
      words=("$command" "$dir/$file.ini" s)
      [[ $command == get ]] && words+=(k)
      measured=$( { /usr/bin/time -f '%e %M' "$safeini" "${words[@]}" | wc -l >"$dir/lines"; } 2>&1 | tail -1)
      read -r seconds peak <<<"$measured"
      printf '%-8s %-15s %-6s %10s %12s %s lines\n' "$mebibytes" "$file" "$command" "$seconds" \
        "$peak" "$(cat "$dir/lines")"
    done
  done
done
