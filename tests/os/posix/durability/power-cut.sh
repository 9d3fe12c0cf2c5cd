#!/usr/bin/env bash
# A power cut at chosen instants of a write, on real file systems: run by hand, as root.
#
#   tests/os/posix/durability/power-cut.sh SAFEINI [ROUNDS]
#
# For XFS (default options) and ext4 (noauto_da_alloc, which turns off the heuristic that
# syncs a file renamed over another), on loop-device images: `safeini set` is stopped just
# after the Nth call of write, fsync, fdatasync, linkat, renameat and unlinkat (an LD_PRELOAD
# shim raises SIGSTOP); a few seconds later the device is copied as it stands, which is what
# the disk holds if the power fails then, and the copy is mounted: its settings file must hold
# the old content or the new. Meanwhile the file systems commit their journals every second
# and the kernel writes no data back on its own, the worst a power cut can meet: names and
# sizes on the disk before the data they describe. A write that ran to its end is copied at once after it reported success: the copy
# must hold the new content. Prints one line per file system and a verdict; exits 1 on any
# state that is neither.
set -euo pipefail

safeini=$(realpath "${1:?usage: power-cut.sh SAFEINI [ROUNDS]}")
rounds=${2:-3}
[ "$(id -u)" = 0 ] || { echo "power-cut.sh: needs root (loop devices, mounts)" >&2; exit 2; }
! ldd "$safeini" | grep -q libasan ||
  { echo "power-cut.sh: give a safeini built without sanitizers (the shim is preloaded)" >&2; exit 2; }
command -v mkfs.xfs >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq xfsprogs >/dev/null

settle=${SETTLE:-3}  # seconds between the stop and the power cut
work=$(mktemp -d)
saved_expire=$(sysctl -n vm.dirty_expire_centisecs)
saved_writeback=$(sysctl -n vm.dirty_writeback_centisecs)
saved_xfs=$(sysctl -n fs.xfs.xfssyncd_centisecs 2>/dev/null || echo 3000)
cleanup() {
  for m in "$work"/mnt*; do mountpoint -q "$m" 2>/dev/null && umount "$m"; done
  rm -rf "$work"
  sysctl -q vm.dirty_expire_centisecs="$saved_expire" vm.dirty_writeback_centisecs="$saved_writeback"
  sysctl -q fs.xfs.xfssyncd_centisecs="$saved_xfs" 2>/dev/null || true
}
trap cleanup EXIT

# The shim: after the COUNTth call of the call STOP_AFTER has returned, the process stops.
cat >"$work/stop.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
static int seen;
static void after(const char *name) {
  const char *chosen = getenv("STOP_AFTER");
  if (chosen && strcmp(chosen, name) == 0 && ++seen == atoi(getenv("STOP_COUNT"))) raise(SIGSTOP);
}
#define WRAP(ret, name, params, args)                        \
  ret name params {                                          \
    static ret (*real) params;                               \
    if (!real) real = (ret (*) params)dlsym(RTLD_NEXT, #name); \
    ret result = real args;                                  \
    after(#name);                                            \
    return result;                                           \
  }
WRAP(ssize_t, write, (int fd, const void *b, size_t n), (fd, b, n))
WRAP(int, fsync, (int fd), (fd))
WRAP(int, fdatasync, (int fd), (fd))
WRAP(int, linkat, (int a, const char *b, int c, const char *d, int e), (a, b, c, d, e))
WRAP(int, renameat, (int a, const char *b, int c, const char *d), (a, b, c, d))
WRAP(int, unlinkat, (int a, const char *b, int c), (a, b, c))
C
cc -shared -fPIC -O2 -o "$work/stop.so" "$work/stop.c" -ldl

# The old file: a few thousand keys, so that its data is many blocks.
python3 - "$work/old.ini" <<'PY'
import sys
with open(sys.argv[1], "wb") as f:
    f.write(b"[ABD]\r\nRecompute=1\r\n")
    for s in range(40):
        f.write(b"[Section%d]\r\n" % s)
        for k in range(100):
            f.write(b"key%d=value of key %d in section %d\r\n" % (k, k, s))
PY

bad=0
# Checks the copy of the device: prints what its settings file holds, "old", "new" or "neither".
judge() {  # DEVICE-COPY NEW-FILE
  local copy=$1 new=$2 mnt="$work/mnt-copy"
  mkdir -p "$mnt"
  mount -o loop$([ "$fs" = xfs ] && echo ,nouuid) "$copy" "$mnt"
  if cmp -s "$mnt/cnf.ini" "$work/old.ini"; then echo old
  elif cmp -s "$mnt/cnf.ini" "$new"; then echo new
  else echo "neither ($(stat -c %s "$mnt/cnf.ini" 2>/dev/null || echo no) bytes)"; fi
  umount "$mnt"
}

for fs in xfs ext4; do
  image="$work/$fs.img" mnt="$work/mnt-$fs"
  truncate -s 300M "$image"
  if [ "$fs" = xfs ]; then mkfs.xfs -q -f "$image"; options=loop; else mkfs.ext4 -q -F "$image"; options=loop,noauto_da_alloc,commit=1; fi
  mkdir -p "$mnt"
  mount -o "$options" "$image" "$mnt"
  sysctl -q vm.dirty_expire_centisecs=360000 vm.dirty_writeback_centisecs=0
  sysctl -q fs.xfs.xfssyncd_centisecs=100 2>/dev/null || true
  device=$(findmnt -n -o SOURCE "$mnt")
  # The new content, as one write makes it.
  cp "$work/old.ini" "$work/new.ini"
  "$safeini" set "$work/new.ini" ABD Recompute 0
  declare -A counts=()
  for round in $(seq "$rounds"); do
    for call in write fsync fdatasync linkat renameat unlinkat; do
      for count in 1 2 3; do
        cp "$work/old.ini" "$mnt/cnf.ini"
        sync
        STOP_AFTER=$call STOP_COUNT=$count LD_PRELOAD="$work/stop.so" \
          "$safeini" set "$mnt/cnf.ini" ABD Recompute 0 &
        writer=$!
        # Stopped at the instant, or done without reaching it.
        while kill -0 "$writer" 2>/dev/null && [ "$(ps -o stat= -p "$writer" | cut -c1)" != T ]; do sleep 0.01; done
        sleep "$settle"
        dd if="$device" of="$work/copy.img" bs=4M iflag=direct status=none
        kill -KILL "$writer" 2>/dev/null || true
        wait "$writer" 2>/dev/null || true
        verdict=$(judge "$work/copy.img" "$work/new.ini")
        counts["$verdict"]=$(( ${counts["$verdict"]:-0} + 1 ))
        case $verdict in neither*) bad=1; echo "$fs: after $call #$count: $verdict" ;; esac
      done
    done
    # Done: the success it reported holds after a power cut at once.
    cp "$work/old.ini" "$mnt/cnf.ini"
    sync
    "$safeini" set "$mnt/cnf.ini" ABD Recompute 0
    sleep "$settle"
    dd if="$device" of="$work/copy.img" bs=4M iflag=direct status=none
    verdict=$(judge "$work/copy.img" "$work/new.ini")
    [ "$verdict" = new ] || { bad=1; echo "$fs: power cut after success: $verdict"; }
    counts["after success: $verdict"]=$(( ${counts["after success: $verdict"]:-0} + 1 ))
  done
  summary=""
  for key in "${!counts[@]}"; do summary+="$key ${counts[$key]}, "; done
  echo "$fs: ${summary%, }"
  umount "$mnt"
  unset counts
done
[ "$bad" = 0 ] && echo "every power cut left the old file or the new" || { echo "FAILED"; exit 1; }
