#!/usr/bin/env python3
"""The timed parts of the attacks of other accounts, which a shell cannot time: inotify watches
and file leases. Usage:

  attacker.py stop-on-open WATCHED SWAP -- COMMAND...
      Runs COMMAND; when WATCHED (a file, or a directory itself) is first opened, stops COMMAND,
      runs the shell command SWAP, and lets COMMAND go on: whatever COMMAND checked before that
      instant, SWAP has changed by the time it acts. Exits with COMMAND's status.
  read-new-files DIRECTORY
      Opens every file that appears in DIRECTORY at once and reads it, until it is terminated;
      then prints how many of the files that appeared it could read, as "READ of SEEN".
  hold-lease FILE SECONDS
      Keeps a write lease on FILE (which this account owns), taking it again as soon as it is
      broken, so that nearly every open with O_NONBLOCK fails with EWOULDBLOCK.
  hold-guard LOCK-NAME SECONDS
      Binds the abstract socket name of the guard of the lock LOCK-NAME (as `safeini lock-name`
      prints it), derived as the lock files' users derive it, and keeps it; says so once bound.
  kill-on-create FILE -- COMMAND...
      Runs COMMAND and kills it the moment FILE appears: a writer killed just after it named a
      helper file. Says on standard error whether it was killed so; exits with 0.
  flip-place FILE mode|exchange
      Until it is terminated, changes FILE (a lock file this account made) back and forth as
      fast as it can: its permission bits between 0444 and 0000, or, by an atomic exchange of
      names, with a link beside it.
  plant-links FILE COUNT TARGET
      Makes FILE and FILE~1 to FILE~COUNT links to TARGET: every place of a lock file.
  forge-guard LOCK-NAME OTHER-LOCK-NAME SECONDS
      Binds an abstract socket name that ends in a line break and a line that /proc/net/unix
      would show for the guard of LOCK-NAME bound by the socket of OTHER-LOCK-NAME's guard,
      whoever holds that; keeps it, and says so once bound.
"""
import ctypes
import socket
import ctypes.util
import errno
import fcntl
import os
import select
import signal
import struct
import subprocess
import sys
import time

IN_OPEN = 0x20
IN_CREATE = 0x100
IN_MOVED_TO = 0x80
F_SETLEASE = 1024

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)


def inotify(path, mask):
    fd = libc.inotify_init1(os.O_CLOEXEC)
    if fd < 0 or libc.inotify_add_watch(fd, os.fsencode(path), mask) < 0:
        raise OSError(ctypes.get_errno(), "inotify " + path)
    return fd


def events(fd, timeout):
    """The (mask, name) of the events that arrive within `timeout` seconds."""
    ready, _, _ = select.select([fd], [], [], timeout)
    if not ready:
        return []
    data = os.read(fd, 65536)
    found, at = [], 0
    while at < len(data):
        _, mask, _, length = struct.unpack_from("iIII", data, at)
        name = data[at + 16:at + 16 + length].rstrip(b"\0").decode()
        found.append((mask, name))
        at += 16 + length
    return found


def stop_on_open(watched, swap, command):
    fd = inotify(watched, IN_OPEN)
    child = subprocess.Popen(command)
    swapped = False
    while child.poll() is None and not swapped:
        for mask, name in events(fd, 0.01):
            if mask & IN_OPEN and not name and not swapped:
                os.kill(child.pid, signal.SIGSTOP)
                subprocess.run(["bash", "-c", swap], check=False)
                os.kill(child.pid, signal.SIGCONT)
                swapped = True
    status = child.wait()
    print("swapped" if swapped else "not swapped", file=sys.stderr)
    return status


def read_new_files(directory):
    fd = inotify(directory, IN_CREATE | IN_MOVED_TO)
    seen = read = 0
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        while True:
            for _, name in events(fd, 0.05):
                seen += 1
                try:
                    with open(os.path.join(directory, name), "rb") as opened:
                        opened.read()
                    read += 1
                except OSError:
                    pass
    finally:
        print(f"{read} of {seen}", flush=True)


def hold_lease(path, seconds):
    fd = os.open(path, os.O_RDONLY)
    signal.pthread_sigmask(signal.SIG_BLOCK, [signal.SIGIO])
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        try:
            fcntl.fcntl(fd, F_SETLEASE, fcntl.F_WRLCK)
        except OSError as error:  # somebody has the file open just now
            if error.errno != errno.EAGAIN:
                raise
            continue
        signal.sigtimedwait([signal.SIGIO], max(end - time.monotonic(), 0))
        fcntl.fcntl(fd, F_SETLEASE, fcntl.F_UNLCK)


def kill_on_create(path, command):
    directory, name = os.path.split(path)
    fd = inotify(directory, IN_CREATE | IN_MOVED_TO)
    child = subprocess.Popen(command)
    killed = False
    while child.poll() is None and not killed:
        if any(found == name for _, found in events(fd, 0.01)):
            os.kill(child.pid, signal.SIGKILL)
            killed = True
    child.wait()
    print("killed" if killed else "not killed", file=sys.stderr)
    return 0


RENAME_EXCHANGE = 2


def flip_place(path, how):
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    if how == "mode":
        while True:
            os.chmod(path, 0o000)
            os.chmod(path, 0o444)
    link = path + ".link"
    os.symlink("/dev/null", link)
    at = os.fsencode(path), os.fsencode(link)
    while True:
        if libc.renameat2(-100, at[0], -100, at[1], RENAME_EXCHANGE) != 0:
            raise OSError(ctypes.get_errno(), "renameat2 " + path)


def plant_links(path, count, target):
    os.symlink(target, path)
    for place in range(1, count + 1):
        os.symlink(target, f"{path}~{place}")


def fnv1a64(text):
    value = 14695981039346656037
    for byte in text.encode():
        value = ((value ^ byte) * 1099511628211) % 2**64
    return f"{value:016X}"


def guard_name(lock_name):
    key = "/run/lock/namedlock." + lock_name
    return "namedlock." + fnv1a64(key) + fnv1a64(key + "#")


def bound(name, seconds):
    guard = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    guard.bind("\0" + name)
    print("bound", repr(name), flush=True)
    time.sleep(seconds)


def socket_inode(name):
    """The inode of the socket bound to the abstract name `name`, which /proc/net/unix shows
    once its holder has started."""
    for _ in range(100):
        with open("/proc/net/unix") as sockets:
            for line in sockets:
                words = line.split()
                if words[-1] == "@" + name:
                    return words[6]
        time.sleep(0.05)
    raise LookupError(name)


def forge_guard(lock_name, other_lock_name, seconds):
    # The fields a line of /proc/net/unix has before the inode, which a reader splitting at
    # blanks takes for any word.
    forged = f"\n0: 2 0 0 2 1 {socket_inode(guard_name(other_lock_name))} @{guard_name(lock_name)}"
    bound(forged, seconds)


def main(args):
    if args[0] == "stop-on-open" and args[3] == "--":
        return stop_on_open(args[1], args[2], args[4:])
    if args[0] == "read-new-files":
        return read_new_files(args[1])
    if args[0] == "hold-lease":
        return hold_lease(args[1], float(args[2]))
    if args[0] == "hold-guard":
        return bound(guard_name(args[1]), float(args[2]))
    if args[0] == "kill-on-create" and args[2] == "--":
        return kill_on_create(args[1], args[3:])
    if args[0] == "flip-place":
        return flip_place(args[1], args[2])
    if args[0] == "plant-links":
        return plant_links(args[1], int(args[2]), args[3])
    if args[0] == "forge-guard":
        return forge_guard(args[1], args[2], float(args[3]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
