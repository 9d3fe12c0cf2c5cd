#!/usr/bin/env python3
"""One key of a big settings file: safeini against QSettings and the floors, side by side.

For files of 1,000 to 1,000,000 keys (100 to a section, CR LF lines of about 31 bytes), hyperfine
times reading one key of the last section (`get`), listing the sections (`sections`) and
writing one key (`set`) three ways: with safeini, with QSettings (IniFormat, through
bigfile_probe), and the floor every reader or writer pays (read the file and scan its lines
once; read it and write it anew beside itself, fsync and rename). Each command then runs once
more under bigfile_probe's `peak`, which prints its peak resident size.

    bench/bigfile/bigfile-bench.py build-release/cli/safeini build-release/bench/bigfile/bigfile_probe

Options: --keys 1000,100000 (the sizes), --runs N (hyperfine runs per command), --dir DIR
(where the files go; fsync costs what the file system there makes it cost).
"""

import argparse
import json
import shlex
import os
import subprocess
import sys
import tempfile
import time


def hyperfine_median(command, prepare, runs):
    with tempfile.NamedTemporaryFile(suffix=".json") as report:
        arguments = ["hyperfine", "-N", "--warmup", "2", "--runs", str(runs),
                     "--export-json", report.name, "--style", "none"]
        if prepare:
            arguments += ["--prepare", shlex.join(prepare)]
        subprocess.run(arguments + [shlex.join(command)], check=True, stdout=subprocess.DEVNULL)
        return json.load(open(report.name))["results"][0]["median"] * 1000


def peak_mib(probe, command, prepare):
    if prepare:
        subprocess.run(prepare, check=True, stdout=subprocess.DEVNULL)
    out = subprocess.run([probe, "peak"] + command, check=True, capture_output=True, text=True)
    return int(out.stdout) / 1024


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("safeini")
    parser.add_argument("probe")
    parser.add_argument("--keys", default="1000,10000,100000,1000000")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--dir")
    options = parser.parse_args()
    safeini, probe = os.path.abspath(options.safeini), os.path.abspath(options.probe)
    has_qt = subprocess.run([probe, "qsettings-sections", "/dev/null"],
                            capture_output=True).returncode == 0
    directory = tempfile.mkdtemp(prefix="bigfile-", dir=options.dir)

    print("| keys | file | operation | safeini | QSettings | floor | ÷ QSettings | ÷ floor "
          "| peak safeini | peak QSettings | peak floor |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for keys in (int(k) for k in options.keys.split(",")):
        files = {who: os.path.join(directory, f"{who}-{keys}.ini") for who in ("ours", "qt", "floor")}
        for path in files.values():
            subprocess.run([probe, "make", path, str(keys)], check=True)
        time.sleep(0.1)  # old enough for the engine to trust what it read
        size = os.path.getsize(files["ours"]) / 2**20
        section, key = f"S{(keys - 1) // 100}", f"K{((keys - 1) % 100) // 2}"
        operations = {
            "get": ([safeini, "get", files["ours"], section, key], None,
                    [probe, "qsettings-get", files["qt"], section, key], None,
                    [probe, "read-floor", files["floor"]]),
            "sections": ([safeini, "sections", files["ours"]], None,
                         [probe, "qsettings-sections", files["qt"]], None,
                         [probe, "read-floor", files["floor"]]),
            "set": ([safeini, "set", files["ours"], section, key, "after"],
                    [safeini, "set", files["ours"], section, key, "before"],
                    [probe, "qsettings-set", files["qt"], section, key, "after"],
                    [probe, "qsettings-set", files["qt"], section, key, "before"],
                    [probe, "rewrite-floor", files["floor"]]),
        }
        for name, (ours, ours_prepare, qt, qt_prepare, floor) in operations.items():
            runs = options.runs
            times = [hyperfine_median(ours, ours_prepare, runs),
                     hyperfine_median(qt, qt_prepare, runs) if has_qt else None,
                     hyperfine_median(floor, None, runs)]
            peaks = [peak_mib(probe, ours, ours_prepare),
                     peak_mib(probe, qt, qt_prepare) if has_qt else None,
                     peak_mib(probe, floor, None)]
            cell = lambda v, unit: "-" if v is None else f"{v:.1f} {unit}"
            ratio = lambda a, b: "-" if b is None else f"{a / b:.2f}"
            print(f"| {keys:,} | {size:.2f} MiB | {name} | {cell(times[0], 'ms')} | "
                  f"{cell(times[1], 'ms')} | {cell(times[2], 'ms')} | {ratio(times[0], times[1])} | "
                  f"{ratio(times[0], times[2])} | {cell(peaks[0], 'MiB')} ({peaks[0] / size:.1f}×) | "
                  f"{cell(peaks[1], 'MiB')} | {cell(peaks[2], 'MiB')} |", flush=True)
        for path in files.values():
            os.remove(path)
    os.rmdir(directory)
    if not has_qt:
        print("QSettings rows are empty: bigfile_probe was built without Qt 6 Core", file=sys.stderr)


if __name__ == "__main__":
    main()
