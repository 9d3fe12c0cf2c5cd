#!/usr/bin/env python3
"""Whole commands against their peers and floors, interleaved: each round runs every command
once, in a new random order, so that a machine that gets busier part-way slows all of them
alike. Prints each command's median time and its spread (10th to 90th percentile), and each
row's ratios of medians.

  get     `safeini get` of the switch, GLib's key file reading it (gkeyfile_get), and a C
          program that takes a lock, reads the file and prints the line (get_floor)
  busy    `safeini set` of the switch in a directory of 1 file and in one of 20,001

Usage: peers-bench.py SAFEINI PEERS-BUILD-DIR [--rounds N]"""

import argparse
import os
import random
import statistics
import tempfile
import time

SWITCH = b"[ABD]\r\nRecompute=1\r\n"


def run_once(argv):
    """Wall time of one run, in milliseconds; its output goes nowhere."""
    null = os.open(os.devnull, os.O_WRONLY)
    try:
        start = time.perf_counter_ns()
        pid = os.posix_spawn(argv[0], argv, os.environ,
                             file_actions=[(os.POSIX_SPAWN_DUP2, null, 1)])
        _, status = os.waitpid(pid, 0)
        elapsed = (time.perf_counter_ns() - start) / 1e6
    finally:
        os.close(null)
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"failed: {' '.join(argv)}")
    return elapsed


def measure(commands, rounds):
    """`commands` maps a name to its argv, in which "{round}" stands for the round's parity: a
    write that changes nothing would not write."""
    def argv(words, n):
        return [w.replace("{round}", str(n % 2)) for w in words]

    times = {name: [] for name in commands}
    for words in commands.values():  # one run each to warm the caches
        run_once(argv(words, 1))
    for n in range(rounds):
        order = list(commands.items())
        random.shuffle(order)
        for name, words in order:
            times[name].append(run_once(argv(words, n)))
    return times


def report(row, times, reference):
    print(f"\n{row}")
    medians = {name: statistics.median(t) for name, t in times.items()}
    for name, t in times.items():
        deciles = statistics.quantiles(t, n=10)
        ratio = medians[name] / medians[reference]
        print(f"  {name:<22} {medians[name]:8.3f} ms  ({deciles[0]:.3f} to {deciles[-1]:.3f})"
              f"  {ratio:5.2f}x {reference}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("safeini")
    parser.add_argument("peers")
    parser.add_argument("--rounds", type=int, default=200)
    args = parser.parse_args()
    safeini = os.path.abspath(args.safeini)
    with tempfile.TemporaryDirectory() as scratch:
        switch = os.path.join(scratch, "cnf.ini")
        with open(switch, "wb") as f:
            f.write(SWITCH)
        get = {"safeini get": [safeini, "get", switch, "ABD", "Recompute", "1"],
               "floor": [os.path.join(args.peers, "get_floor"), switch,
                         os.path.join(scratch, "floor.lock"), "Recompute="]}
        gkeyfile = os.path.join(args.peers, "gkeyfile_get")
        if os.path.exists(gkeyfile):
            get["GKeyFile"] = [gkeyfile, switch, "ABD", "Recompute", "1"]
        report("get: one value, a whole process", measure(get, args.rounds),
               "GKeyFile" if "GKeyFile" in get else "floor")

        quiet, busy = os.path.join(scratch, "quiet"), os.path.join(scratch, "busy")
        for directory, others in ((quiet, 0), (busy, 20000)):
            os.mkdir(directory)
            for n in range(others):
                open(os.path.join(directory, f"other{n}"), "wb").close()
            with open(os.path.join(directory, "cnf.ini"), "wb") as f:
                f.write(SWITCH)
        sets = {f"set, {name}": [safeini, "set-int", os.path.join(d, "cnf.ini"), "ABD",
                                 "Recompute", "{round}"]
                for name, d in (("1 file", quiet), ("20,001 files", busy))}
        report("busy directory: a write", measure(sets, max(args.rounds // 4, 20)),
               "set, 1 file")


if __name__ == "__main__":
    main()
