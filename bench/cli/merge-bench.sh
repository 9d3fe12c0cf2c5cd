#!/usr/bin/env bash
# Times writing 100 keys into a settings file of 100 sections of 10 keys, with hyperfine: one
# `safeini merge`, 100 `safeini set` calls, and `crudini --merge` when crudini is installed
# (Debian's crudini package; nothing else needs it, so it is not installed for you).
# Usage: merge-bench.sh SAFEINI [HYPERFINE OPTIONS...]
set -euo pipefail
tool=$(realpath "$1")
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

for s in $(seq 0 99); do
  printf '[Section%d]\r\n' "$s"
  for k in $(seq 0 9); do printf 'Key%d=old value %d.%d\r\n' "$k" "$s" "$k"; done
done >base.ini
# The 100 keys of ten sections spread over the file, each with a new value.
for s in $(seq 0 11 99); do
  printf '[Section%d]\n' "$s"
  for k in $(seq 0 9); do printf 'Key%d=new value %d.%d\n' "$k" "$s" "$k"; done
done >fragment.ini
awk -v tool="$tool" '/^\[/ { section = substr($0, 2, length($0) - 2); next }
  { split($0, kv, "="); printf "\"%s\" set work.ini %s %s \"%s\"\n", tool, section, kv[1], kv[2] }' \
  fragment.ini >sets.sh
[[ $(wc -l <sets.sh) == 100 ]] || { echo "the fragment must hold 100 keys" >&2; exit 1; }

commands=(-n "safeini merge" "'$tool' merge work.ini <fragment.ini"
  -n "100 x safeini set" "sh sets.sh")
if command -v crudini >/dev/null; then
  commands+=(-n "crudini --merge" "crudini --merge work.ini <fragment.ini")
else
  echo "crudini is not installed: its row is left out" >&2
fi
hyperfine --warmup 3 --prepare "cp base.ini work.ini" "$@" "${commands[@]}"
