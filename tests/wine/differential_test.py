#!/usr/bin/env python3
"""The Linux safeini against safeini.exe under Wine, on seeded random files and commands.

differential_test.py LINUX_TOOL WINDOWS_TOOL WINE_RUN PREFIX [--seeds FIRST-LAST] [--jobs N]
                     [--verbose]

Each seed makes a settings file and a sequence of commands (differential/generator.py). Both
builds run the commands on copies of the file; their output, exit status and error texts must
agree, and so must the files they leave, byte for byte, and what each build reads in both of
them. A disagreement that one of Wine's known quirks explains (differential/quirks.py) is
counted under the quirk's name; any other one is shown with its seed and fails the test.
Run by hand with any range of seeds: --seeds 1-1000.
"""
import argparse
import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile
import time
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from differential.generator import generate  # noqa: E402
from differential.quirks import Disagreement, QUIRKS, explanation  # noqa: E402

TIMEOUT = 120  # seconds for any one process: a hang fails the case instead of the run
MESSAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "settings",
                        "Messages.h")


def russian_messages():
    """The settings unit's texts, which the Windows build prints in code page 1251."""
    with open(MESSAGES, encoding="utf-8") as f:
        source = f.read()
    texts = []
    for definition in re.findall(r'=\s*((?:"(?:[^"\\]|\\.)*"\s*)+);', source):
        parts = re.findall(r'"((?:[^"\\]|\\.)*)"', definition)
        text = "".join(parts).replace('\\"', '"').replace("\\\\", "\\")
        if any(ord(c) > 127 for c in text):
            texts.append(text)
    return sorted(texts, key=len, reverse=True)


def wine(wine_run, prefix):
    """Wine itself and the environment the scripts give it. The run script makes the prefix and
    starts its server once; thousands of runs then cost no look at either."""
    subprocess.run([wine_run, prefix, "cmd", "/c", "exit"], check=True, timeout=TIMEOUT,
                   stdin=subprocess.DEVNULL, capture_output=True)
    script = os.path.join(os.path.dirname(os.path.abspath(wine_run)), "wine-env.sh")
    shown = subprocess.run(["bash", "-c", 'source "$0" "$1" && printf "%s\\0" "$WINE" && env -0',
                            script, prefix], check=True, capture_output=True).stdout
    program, *variables = shown.rstrip(b"\0").split(b"\0")
    return os.fsdecode(program), dict(v.split(b"=", 1) for v in variables)


def failed_outside(done):
    """Whether a run failed outside the program. safeini gives the reason of every failure; a
    process that ends with status 1 and says nothing never ran it, and one that ends with the
    dynamic loader's complaint failed in Wine's loader after it. Wine, rarely and under load,
    ends a process either way (about one run in 3000)."""
    return (done.returncode, done.stdout, done.stderr) == (1, b"", b"") or \
        b"Inconsistency detected by ld.so" in done.stderr


# The system's reason for a refused write, between the operation and the file.
SYSTEM_REASON = re.compile(rb" -> [^\n]*? -> Unable to ")


class Build:
    """One of the two safeini programs; `name_file` spells a path as the program knows it."""

    def __init__(self, name, command, name_file, argument, environment=None):
        self.name, self.command, self.name_file, self.argument = name, command, name_file, argument
        self.environment = environment
        self.outside = 0  # runs that failed outside the program, made again

    def run(self, words, path, stdin=b""):
        argv = self.command + ["--" if w == "--" else self.argument(w) for w in
                               (self.name_file(path) if w == "FILE" else w for w in words)]
        for attempt in range(3):
            done = subprocess.run(argv, input=stdin, capture_output=True, timeout=TIMEOUT,
                                  env=self.environment)
            if not failed_outside(done) or attempt == 2:
                break
            self.outside += 1
        return done.returncode, done.stdout, done.stderr


class Differential:
    def __init__(self, linux, windows, wine_run, prefix):
        def windows_path(path):
            return "Z:" + path.replace("/", "\\")

        # Words go to Wine as the characters their code page 1251 bytes stand for: Wine hands
        # them to the program in the ANSI code page.
        def windows_word(word):
            return word.decode("cp1251", "replace") if isinstance(word, bytes) else word

        # Leaks are the Linux suite's to find; here the check at every exit would only slow
        # thousands of runs.
        sanitizer = os.environ.get("ASAN_OPTIONS", "")
        self.linux = Build("linux", [linux], lambda p: p, lambda w: w,
                           dict(os.environ, ASAN_OPTIONS=sanitizer + ":detect_leaks=0"))
        program, environment = wine(wine_run, prefix)
        self.windows = Build("windows", [program, windows], windows_path, windows_word,
                             environment)
        self.messages = [(m.encode("cp1251"), m.encode("utf-8")) for m in russian_messages()]

    def normalised(self, build, path, result):
        """The result with the file's name, the texts' code page and the system's own words for
        an error code made alike."""
        status, out, err = result
        err = err.replace(build.name_file(path).encode("cp1251"), b"FILE")
        if build is self.windows:
            for windows, linux in self.messages:
                err = err.replace(windows, linux)
            err = err.replace(b"\r\n", b"\n")
        # Each system says in its own words why it refused a write ("Invalid argument",
        # "Неверный параметр"); that a write failed, and where, must agree.
        err = SYSTEM_REASON.sub(rb" -> <reason> -> Unable to ", err)
        return status, out, err

    def play(self, build, case, directory):
        """Runs the case's commands with `build`; returns their results and the file left."""
        path = os.path.join(directory, "settings.ini")
        with open(path, "wb") as f:
            f.write(case.file)
        results = []
        for command in case.commands:
            runner = self.linux if command.linux_writes_both else build
            options = [w for w in command.words if isinstance(w, str) and w.startswith("--")]
            rest = [w for w in command.words if w not in options]
            result = runner.run(options + ["--"] + rest, path, command.stdin)
            results.append(self.normalised(runner, path, result))
        with open(path, "rb") as f:
            return results, f.read(), path

    def reads(self, build, path):
        """What the build reads in a file: its sections, and each one's keys and values."""
        status, out, err = self.normalised(build, path, build.run(["--", "sections", "FILE"], path))
        seen = [(status, out, err)]
        for section in dict.fromkeys(out.split(b"\n")[:-1]):
            seen.append(self.normalised(build, path,
                                        build.run(["--", "values", "FILE", section], path)))
        return seen

    def compare(self, case):
        """The disagreements of one case, and how many times safeini ran."""
        with tempfile.TemporaryDirectory(prefix="safeini-differential-") as directory:
            played = {}
            for build in (self.linux, self.windows):
                os.mkdir(os.path.join(directory, build.name))
                played[build.name] = self.play(build, case, os.path.join(directory, build.name))
            (linux_results, linux_file, linux_path) = played["linux"]
            (windows_results, windows_file, windows_path) = played["windows"]
            found = [Disagreement("command", i, a, b) for i, (a, b) in
                     enumerate(zip(linux_results, windows_results)) if a != b]
            end = len(case.commands)
            files = [linux_path] if linux_file == windows_file else [linux_path, windows_path]
            views = {(b.name, p): self.reads(b, p) for b in (self.linux, self.windows)
                     for p in files}
            first = views[("linux", linux_path)]
            for key, view in views.items():
                if view != first:
                    found.append(Disagreement("reads", end, first, (key, view)))
                    break
            if linux_file != windows_file:
                found.append(Disagreement("bytes", end, linux_file, windows_file))
            commands = 2 * len(case.commands) + sum(len(v) for v in views.values())
            return found, commands


def seeds(text):
    first, _, last = text.partition("-")
    return range(int(first), int(last or first) + 1)


def shown(thing):
    """A result as a reader can take it in: a stretch repeated, as the stretch and a count."""
    return re.sub(r"(.{1,8}?)\1{7,}",
                  lambda m: f"{m.group(1)}{{x{len(m.group(0)) // len(m.group(1))}}}", str(thing))


def show(case, disagreements):
    lines = [f"seed {case.seed}: file {shown(case.file)}"]
    for i, command in enumerate(case.commands):
        lines.append(f"  {i}: {shown(command.words)} stdin {shown(command.stdin)}")
    for d in disagreements:
        lines.append(f"  {d.kind} at {d.command}:\n    linux   {shown(d.linux)}"
                     f"\n    windows {shown(d.windows)}")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("linux")
    parser.add_argument("windows")
    parser.add_argument("wine_run")
    parser.add_argument("prefix")
    parser.add_argument("--seeds", type=seeds, default=seeds("1-200"))
    parser.add_argument("--jobs", type=int, default=6)
    parser.add_argument("--verbose", action="store_true", help="show explained cases too")
    args = parser.parse_args()

    differential = Differential(args.linux, args.windows, args.wine_run, args.prefix)
    started = time.monotonic()
    explained, unexplained, commands, agreeing = Counter(), [], 0, 0
    cases = [generate(seed) for seed in args.seeds]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for case, (found, run) in zip(cases, pool.map(differential.compare, cases)):
            commands += run
            names = [explanation(case, d) for d in found]
            if not found:
                agreeing += 1
            elif None in names:
                unexplained.append(show(case, [d for d, n in zip(found, names) if n is None]))
            else:
                explained.update(set(names))
                if args.verbose:
                    print(f"explained by {sorted(set(names))}:\n{show(case, found)}")
    print("\n\n".join(unexplained))
    print(f"{len(cases)} cases ({sum(len(c.commands) for c in cases)} generated commands, "
          f"{commands} runs of safeini) in {time.monotonic() - started:.0f} s: "
          f"{agreeing} agree, {len(cases) - agreeing - len(unexplained)} differ as Wine is "
          f"known to, {len(unexplained)} disagree unexplained")
    for quirk in QUIRKS:
        print(f"  {quirk.name}: {explained[quirk.name]} cases. {quirk.reason}")
    for build in (differential.linux, differential.windows):
        if build.outside:
            print(f"  {build.outside} runs of the {build.name} build failed outside the program "
                  f"(in Wine), and were made again")
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
