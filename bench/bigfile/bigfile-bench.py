#!/usr/bin/env python3
"""One key of a big settings file: safeini against QSettings and the floors, side by side.

For files of 1,000 to 1,000,000 keys (100 to a section, CR LF lines of about 31 bytes), it times,
interleaved round by round (bench/interleaved.py), reading one key of the last section (`get`), listing the sections (`sections`) and
writing one key (`set`) three ways: with safeini, with QSettings (IniFormat, through
bigfile_qsettings), and the floor every reader or writer pays (read the file and scan its lines
once; read it and write it anew beside itself, fsync and rename). Each command then runs once
more under `bigfile_floor peak`, which prints its peak resident size; safeini's is also given
less what `safeini --version` takes (libraries, lock, buffers), as a multiple of the file.

    bench/bigfile/bigfile-bench.py build-release/cli/safeini build-release/bench/bigfile

The second argument is the folder of the helpers bigfile_floor and bigfile_qsettings (the
QSettings column stays empty where Qt 6 Core was not there to build the second).

Times are medians with the 10th to 90th percentile after them.

Options: --keys 1000,100000 (the sizes), --runs N (rounds per operation), --dir DIR
(where the files go; fsync costs what the file system there makes it cost).
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from interleaved import measure, spread  # noqa: E402


def peak_mib(floor, command, prepare):
    if prepare:
        subprocess.run(prepare, check=True, stdout=subprocess.DEVNULL)
    out = subprocess.run([floor, "peak"] + command, check=True, capture_output=True, text=True)
    return int(out.stdout) / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("safeini")
    parser.add_argument("helpers")
    parser.add_argument("--keys", default="1000,10000,100000,1000000")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--dir")
    options = parser.parse_args()
    safeini = os.path.abspath(options.safeini)
    floor = os.path.join(os.path.abspath(options.helpers), "bigfile_floor")
    qt = os.path.join(os.path.abspath(options.helpers), "bigfile_qsettings")
    has_qt = os.access(qt, os.X_OK)
    directory = tempfile.mkdtemp(prefix="bigfile-", dir=options.dir)
    start_up = peak_mib(floor, [safeini, "--version"], None)

    print("| keys | file | operation | safeini | QSettings | floor | ÷ QSettings | ÷ floor "
          "| peak safeini | peak QSettings | peak floor |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for keys in (int(k) for k in options.keys.split(",")):
        files = {who: os.path.join(directory, f"{who}-{keys}.ini") for who in ("ours", "qt", "floor")}
        for path in files.values():
            subprocess.run([floor, "make", path, str(keys)], check=True)
        time.sleep(0.1)  # old enough for the engine to trust what it read
        size = os.path.getsize(files["ours"]) / 2**20
        section, key = f"S{(keys - 1) // 100}", f"K{((keys - 1) % 100) // 2}"
        operations = {
            "get": ([safeini, "get", files["ours"], section, key], None,
                    [qt, "get", files["qt"], section, key], None,
                    [floor, "read", files["floor"]]),
            "sections": ([safeini, "sections", files["ours"]], None,
                         [qt, "sections", files["qt"]], None,
                         [floor, "read", files["floor"]]),
            "set": ([safeini, "set", files["ours"], section, key, "after"],
                    [safeini, "set", files["ours"], section, key, "before"],
                    [qt, "set", files["qt"], section, key, "after"],
                    [qt, "set", files["qt"], section, key, "before"],
                    [floor, "rewrite", files["floor"]]),
        }
        for name, (ours, ours_prepare, qt_command, qt_prepare, floor_command) in operations.items():
            commands = {"ours": (ours, ours_prepare), "floor": (floor_command, None)}
            if has_qt:
                commands["qt"] = (qt_command, qt_prepare)
            measured = {who: spread(t) for who, t in measure(commands, options.runs).items()}
            times = [measured["ours"], measured.get("qt"), measured["floor"]]
            peaks = [peak_mib(floor, ours, ours_prepare),
                     peak_mib(floor, qt_command, qt_prepare) if has_qt else None,
                     peak_mib(floor, floor_command, None)]
            cell = lambda v, unit: "-" if v is None else f"{v:.1f} {unit}"
            timed = lambda t: "-" if t is None else f"{t[0]:.1f} ms ({t[1]:.1f}–{t[2]:.1f})"
            ratio = lambda a, b: "-" if b is None else f"{a[0] / b[0]:.2f}"
            print(f"| {keys:,} | {size:.2f} MiB | {name} | {timed(times[0])} | "
                  f"{timed(times[1])} | {timed(times[2])} | {ratio(times[0], times[1])} | "
                  f"{ratio(times[0], times[2])} | {cell(peaks[0], 'MiB')} "
                  f"(start-up + {(peaks[0] - start_up) / size:.1f}× file) | "
                  f"{cell(peaks[1], 'MiB')} | {cell(peaks[2], 'MiB')} |", flush=True)
        for path in files.values():
            os.remove(path)
    os.rmdir(directory)
    if not has_qt:
        print("The QSettings column is empty: bigfile_qsettings was not built (no Qt 6 Core)",
              file=sys.stderr)


if __name__ == "__main__":
    main()
