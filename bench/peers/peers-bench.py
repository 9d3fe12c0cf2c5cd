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
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from interleaved import measure, spread  # noqa: E402

SWITCH = b"[ABD]\r\nRecompute=1\r\n"


def report(row, times, reference):
    print(f"\n{row}")
    medians = {name: spread(t)[0] for name, t in times.items()}
    for name, t in times.items():
        median, low, high = spread(t)
        print(f"  {name:<22} {median:8.3f} ms  ({low:.3f} to {high:.3f})"
              f"  {median / medians[reference]:5.2f}x {reference}")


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
        get = {"safeini get": ([safeini, "get", switch, "ABD", "Recompute", "1"], None),
               "floor": ([os.path.join(args.peers, "get_floor"), switch,
                          os.path.join(scratch, "floor.lock"), "Recompute="], None)}
        gkeyfile = os.path.join(args.peers, "gkeyfile_get")
        if os.path.exists(gkeyfile):
            get["GKeyFile"] = ([gkeyfile, switch, "ABD", "Recompute", "1"], None)
        report("get: one value, a whole process", measure(get, args.rounds),
               "GKeyFile" if "GKeyFile" in get else "floor")

        quiet, busy = os.path.join(scratch, "quiet"), os.path.join(scratch, "busy")
        for directory, others in ((quiet, 0), (busy, 20000)):
            os.mkdir(directory)
            for n in range(others):
                open(os.path.join(directory, f"other{n}"), "wb").close()
            with open(os.path.join(directory, "cnf.ini"), "wb") as f:
                f.write(SWITCH)
        sets = {f"set, {name}": ([safeini, "set-int", os.path.join(d, "cnf.ini"), "ABD",
                                  "Recompute", "{round}"], None)
                for name, d in (("1 file", quiet), ("20,001 files", busy))}
        report("busy directory: a write", measure(sets, max(args.rounds // 4, 20)),
               "set, 1 file")


if __name__ == "__main__":
    main()
