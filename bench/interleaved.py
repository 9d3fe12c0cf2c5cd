"""Whole commands timed interleaved: each round runs every command once, in a new random order,
so that a machine that gets busier part-way slows all of them alike, and each result carries
its spread. The benchmarks' scripts share it."""

import os
import random
import statistics
import subprocess
import time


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
    """`commands` maps a name to (argv, prepare): prepare, an argv or None, runs untimed before
    each run. In both, "{round}" stands for the round's parity (a write that changes nothing
    would not write). Returns each name's times in milliseconds."""
    def words(argv, n):
        return [w.replace("{round}", str(n % 2)) for w in argv]

    def run(argv, prepare, n):
        if prepare:
            subprocess.run(words(prepare, n), check=True, stdout=subprocess.DEVNULL)
        return run_once(words(argv, n))

    times = {name: [] for name in commands}
    for argv, prepare in commands.values():  # one run each to warm the caches
        run(argv, prepare, 1)
    for n in range(rounds):
        order = list(commands.items())
        random.shuffle(order)
        for name, (argv, prepare) in order:
            times[name].append(run(argv, prepare, n))
    return times


def spread(times):
    """The median and the 10th and 90th percentiles."""
    deciles = statistics.quantiles(times, n=10) if len(times) > 1 else [times[0]] * 9
    return statistics.median(times), deciles[0], deciles[-1]
