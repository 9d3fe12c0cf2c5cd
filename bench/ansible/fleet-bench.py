#!/usr/bin/env python3
"""Twenty hosts of this machine write a key each into one shared settings file at once (one
fork per host), with Ansible's community.general.ini_file and with safeini; prints, for each,
the keys lost and the time of a run.

    fleet-bench.py SAFEINI [--hosts N] [--rounds N]

SAFEINI is the safeini program the module runs (found on the PATH, as on a host with the
package). ini_file comes with Debian's ansible package, which nothing else needs: the benchmark
installs it when it is missing.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests",
                                "ansible"))
from fleet import HERE as TEST_DIR, Fleet  # noqa: E402

BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
# Each way: the playbook and its options.
WAYS = {
    "community.general.ini_file": [os.path.join(BENCH_DIR, "ini_file.yml")],
    "safeini": [os.path.join(TEST_DIR, "fleet.yml")],
}


def install_ini_file():
    status = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "ansible"],
                            capture_output=True, text=True).stdout
    if status == "install ok installed":
        return
    print("Installing Debian's ansible package, which brings community.general.ini_file")
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    subprocess.run(sudo + ["apt-get", "install", "-y", "-qq", "--no-install-recommends", "ansible"],
                   check=True, env=env)


def keys_lost(fleet, safeini):
    """The hosts whose key the shared file does not hold."""
    if not os.path.exists(fleet.shared_file):
        return len(fleet.hosts)
    present = subprocess.run([safeini, "keys", "--", fleet.shared_file, "Fleet"],
                             capture_output=True, text=True, check=True).stdout.split()
    return len(set(fleet.hosts) - set(present))


def measure(way, hosts, rounds, safeini):
    lost, seconds = [], []
    for _ in range(rounds):
        with tempfile.TemporaryDirectory() as work:
            fleet = Fleet(work, hosts)
            run = fleet.play(*WAYS[way])
            if run.failed_hosts():
                raise SystemExit("%s failed on %s" % (way, ", ".join(run.failed_hosts())))
            lost.append(keys_lost(fleet, safeini))
            seconds.append(run.seconds)
    return lost, seconds


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("safeini")
    parser.add_argument("--hosts", type=int, default=20)
    parser.add_argument("--rounds", type=int, default=5)
    options = parser.parse_args()
    if shutil.which("ansible-playbook") is None:
        raise SystemExit("ansible-playbook is missing: scripts/install-deps.sh installs it")
    install_ini_file()
    safeini = os.path.abspath(options.safeini)
    os.environ["PATH"] = os.path.dirname(safeini) + os.pathsep + os.environ["PATH"]
    rows = []
    for way in WAYS:
        lost, seconds = measure(way, options.hosts, options.rounds, safeini)
        rows.append("| %s | %s | %d of %d | %.1f s |" % (
            way, ", ".join(map(str, lost)), sum(lost), options.hosts * options.rounds,
            statistics.median(seconds)))
    print("\n| module | keys lost, each round | keys lost in all | median time of a run |")
    print("|---|---|---|---|")
    print("\n".join(rows))


if __name__ == "__main__":
    main()
