#!/usr/bin/env python3
"""The run paths of the programs and libraries made: run_paths.py build|package DIR...

A run path entry that is empty or relative is read by the loader from the current directory:
whoever runs the program in a directory another account may write would load that account's
libraries. In a build tree every entry is absolute or starts at $ORIGIN; a package's files
carry no run path at all. Prints each offence and exits 1 if any.
"""
import os
import subprocess
import sys


def elf_files(top):
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            with open(path, "rb") as f:
                if f.read(4) == b"\x7fELF":
                    yield path


def run_paths(path):
    dynamic = subprocess.run(["readelf", "-d", path], capture_output=True, text=True).stdout
    for line in dynamic.splitlines():
        if "(RUNPATH)" in line or "(RPATH)" in line:
            yield line[line.index("[") + 1:line.rindex("]")]


def main(mode, tops):
    offences = []
    checked = 0
    for top in tops:
        for path in elf_files(top):
            checked += 1
            for run_path in run_paths(path):
                if mode == "package":
                    offences.append(f"{path}: a run path in a package: {run_path}")
                    continue
                for entry in run_path.split(":"):
                    if not entry.startswith(("/", "$ORIGIN")):
                        offences.append(f"{path}: run path entry {entry!r} is read from the "
                                        f"current directory ({run_path})")
    for offence in offences:
        print(offence)
    print(f"{checked} ELF files checked")
    return 1 if offences or checked == 0 else 0


if __name__ == "__main__":
    if len(sys.argv) < 3 or sys.argv[1] not in ("build", "package"):
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2:]))
