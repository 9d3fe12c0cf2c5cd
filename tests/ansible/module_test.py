#!/usr/bin/env python3
"""The Ansible module safeini as administrators run it: ansible-playbook on 20 hosts of this
machine at once (local connections, a settings file each, one file they all share), through the
example playbook and the test's own; and tables of values and failures on one of them.

    module_test.py SAFEINI

SAFEINI is the safeini program the module finds on the PATH. Exit status 77: ansible-playbook is
missing, and the test is skipped.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

from fleet import SOURCE_TREE, Fleet

HOSTS = 20
HERE = os.path.dirname(os.path.abspath(__file__))
SWITCH_PLAYBOOK = os.path.join(SOURCE_TREE, "examples", "ansible", "statistics-switch.yml")
FLEET_PLAYBOOK = os.path.join(HERE, "fleet.yml")
# Three chunks of a stored value and more, with line breaks: the value key, its count and hash,
# and line keys.
LONG_VALUE = "\n".join("line %d of the boot log, %s" % (n, "x" * 40) for n in range(2500))
# What the file of the table below holds before the first run.
BEFORE = {"Existing": "old", "Removed": LONG_VALUE}

# Values and the texts the file gives back for them: (case, the module's arguments besides path
# and section, each key's text afterwards or None for an absent key, whose companion keys must be
# gone too). A path of None leaves the path out, and names the file's directory in WINDIR instead.
STORED = [
    ("an int in its written form", dict(key="Int", value="007", type="int"), {"Int": "7"}),
    ("a negative int", dict(key="Negative", value="-5", type="int"), {"Negative": "-5"}),
    ("a number given as a number", dict(key="Number", value=42), {"Number": "42"}),
    ("a float in 15 digits", dict(key="Float", value="0.10", type="float"), {"Float": "0.1"}),
    ("a float's exponent", dict(key="Big", value="1e15", type="float"), {"Big": "1E15"}),
    ("a date", dict(key="Date", value="5.3.2024", type="date"), {"Date": "05.03.2024"}),
    ("a time", dict(key="Time", value="1:2", type="time"), {"Time": "01:02:00.000"}),
    ("a date-time at midnight", dict(key="Midnight", value="5.3.2024 0:00", type="datetime"),
     {"Midnight": "05.03.2024"}),
    ("line breaks", dict(key="Lines", value="one\ntwo\r\nthree"), {"Lines": "one\r\ntwo\r\nthree"}),
    ("the stored line break's text", dict(key="Token", value="a<@\\n@>b"), {"Token": "a\r\nb"}),
    ("a long value", dict(key="Long", value=LONG_VALUE),
     {"Long": LONG_VALUE.replace("\n", "\r\n")}),
    ("a long value removed", dict(key="Removed", state="absent"), {"Removed": None}),
    ("blanks and quotes", dict(key="Padded", value='  "x"  '), {"Padded": '  "x"  '}),
    ("an empty value", dict(key="Empty", value=""), {"Empty": ""}),
    ("words like options", dict(key="--plain", value="--help"), {"--plain": "--help"}),
    ("the Windows directory's file", dict(path=None, key="Default", value="1"), {"Default": "1"}),
    ("several in one step", dict(values={"A": "  x  ", "B": '"q"', "C": ""}),
     {"A": "  x  ", "B": '"q"', "C": ""}),
    ("several typed", dict(values={"Start": "1.2.2030", "End": "31.12.2099"}, type="date"),
     {"Start": "01.02.2030", "End": "31.12.2099"}),
    ("an absent key left out", dict(key="Absent", value="1", existing=True), {"Absent": None}),
    ("several, only those already there",
     dict(values={"Existing": "new", "Nowhere": "1"}, existing=True),
     {"Existing": "new", "Nowhere": None}),
]

# The options in which "{directory}" stands for an empty directory of the test.
PATHS = ("path", "executable")
# Tasks that must fail with the message given, writing nothing: (case, arguments, message part).
FAILURES = [
    ("a directory in the file's place", dict(path="{directory}", key="K", value="v"),
     "TSafeIniFile.WriteString -> Is a directory -> Unable to write to {directory}"),
    ("a key name with =", dict(key="a=b", value="v"),
     'TSafeIniFile.WriteString -> Название переменной не может содержать знак "="'),
    ("no section name", dict(section="", key="K", value="v"),
     "TSafeIniFile.ReadString -> Не указано название секции"),
    ("a zero byte", dict(key="K", value="a\0b"),
     "TSafeIniFile.WriteString -> Значение содержит нулевой байт"),
    ("not an int", dict(key="K", value="12abc", type="int"), "not a 32-bit integer: 12abc"),
    ("not a date", dict(key="K", value="31.02.2024", type="date"),
     "'31.02.2024' is not a valid date"),
    ("a bad name among several", dict(values={"Good": "1", "  ": "2"}),
     "Не указано название переменной"),
    ("a line break among several", dict(values={"Good": "1", "Bad": "a\nb"}),
     'the value of "Bad" holds a line break'),
    ("the stored line break's text among several", dict(values={"Bad": "a<@\\n@>x=1"}),
     'the value of "Bad" holds a line break'),
    ("a key without a value", dict(key="K"), "missing: value, values"),
    ("a key merge would read as a comment", dict(values={"Good": "1", "#x": "2"}),
     'the key "#x" cannot stand in the lines safeini merge reads'),
    ("a boolean", dict(key="K", value=True), "value must be a text or a number, not bool"),
    ("no safeini there", dict(key="K", value="v", executable="{directory}/safeini"),
     "Unable to run {directory}/safeini: No such file or directory"),
]


class Checks:
    """Collects every failed expectation, so that one run names them all."""

    def __init__(self):
        self.failures = []

    def expect(self, condition, what):
        if not condition:
            self.failures.append(what)
            print("FAIL: " + what)

    def equal(self, actual, expected, what):
        self.expect(actual == expected, "%s: %r, expected %r" % (what, actual, expected))


class Tool:
    def __init__(self, executable):
        self.executable = executable

    def run(self, *words, data=""):
        done = subprocess.run([self.executable, *words], input=data.encode(), capture_output=True,
                              check=True)
        return done.stdout.decode()

    def get(self, path, section, key):
        """The key's text, or None when it is absent (a bare line feed, which no key gives back,
        is its default)."""
        text = self.run("get", "--", path, section, key, "\n")[:-1]
        return None if text == "\n" else text

    def keys(self, path, section):
        return self.run("keys", "--", path, section).splitlines()


def contents(paths):
    result = {}
    for path in paths:
        with open(path, "rb") as f:
            result[path] = f.read()
    return result


def table_task(case, args, path):
    arguments = dict({"path": path, "section": "Cases"}, **args)
    task = {"name": case, "safeini": arguments, "ignore_errors": True}
    if arguments["path"] is None:
        del arguments["path"]
        # With a separator behind it, which the window leaves out of the path it makes.
        task["environment"] = {"WINDIR": os.path.dirname(path) + "/"}
    return task


def table_playbook(fleet, name, cases, path):
    """A playbook of one task per case on the first host, each failure kept."""
    tasks = [table_task(case, args, path) for case, args, _ in cases]
    play = {"name": name, "hosts": fleet.hosts[0], "gather_facts": False, "tasks": tasks}
    playbook = os.path.join(fleet.work, name + ".json")
    with open(playbook, "w") as out:
        json.dump([play], out)
    return playbook


def readme_shows_example(checks):
    """The README shows the example playbook as it is."""
    with open(SWITCH_PLAYBOOK, encoding="utf-8") as f:
        play = "".join(line for line in f if not line.startswith("#"))
    with open(os.path.join(SOURCE_TREE, "README.md"), encoding="utf-8") as f:
        checks.expect("```yaml\n" + play + "```" in f.read(),
                      "the README's playbook differs from " + SWITCH_PLAYBOOK)


def switch_statistics(fleet, tool, checks):
    """The example playbook switches the fleet off and back on.

    Off, on in check and diff mode without writing, and on."""
    files = [fleet.settings_file(host) for host in fleet.hosts]
    task = "Switch the statistics pass %s"
    off = fleet.play(SWITCH_PLAYBOOK, "-e", "statistics=off")
    checks.equal(off.failed_hosts(), [], "hosts failing to switch off")
    checks.equal(off.changed_hosts(), fleet.hosts, "hosts switched off")
    checks.equal({tool.get(f, "ABD", "Recompute") for f in files}, {"0"}, "switches when off")
    print("switched %d hosts off in %.1f s" % (len(fleet.hosts), off.seconds))

    before = contents(files)
    check = fleet.play(SWITCH_PLAYBOOK, "-e", "statistics=on", "--check", "--diff")
    checks.equal(check.changed_hosts(), fleet.hosts, "hosts that check mode would change")
    checks.expect(contents(files) == before, "check mode changed a file")
    for host, result in check.results(task % "on").items():
        diff = [(d["before_header"], d["before"], d["after"]) for d in result.get("diff", [])]
        header = "%s [ABD] Recompute" % fleet.settings_file(host)
        checks.equal(diff, [(header, "0\n", "1\n")], "diff of " + host)

    on = fleet.play(SWITCH_PLAYBOOK, "-e", "statistics=on")
    checks.equal(on.changed_hosts(), fleet.hosts, "hosts switched back on")
    checks.equal({tool.get(f, "ABD", "Recompute") for f in files}, {"1"}, "switches when on")


def shared_file(fleet, tool, checks):
    """All hosts write keys of one shared file at once, and none is lost.

    A second run changes nothing."""
    first = fleet.play(FLEET_PLAYBOOK)
    checks.equal(first.failed_hosts(), [], "hosts failing the fleet playbook")
    shared = {key: tool.get(fleet.shared_file, "Fleet", key)
              for key in tool.keys(fleet.shared_file, "Fleet")}
    checks.equal(shared, {host: "written by " + host for host in fleet.hosts},
                 "keys of the shared file")
    print("%d hosts wrote the shared file at once in %.1f s" % (len(fleet.hosts), first.seconds))

    before = contents([fleet.shared_file])
    second = fleet.play(FLEET_PLAYBOOK)
    checks.equal(second.changed_hosts(), [], "hosts changed by a second run")
    checks.expect(contents([fleet.shared_file]) == before, "a second run changed the file")


def stored_forms(fleet, tool, checks):
    """Each value of the table reads back in the form the file keeps.

    A second run changes nothing."""
    path = os.path.join(fleet.work, "stored", "cnf.ini")
    os.mkdir(os.path.dirname(path))
    for key, value in BEFORE.items():
        tool.run("set", "--", path, "Cases", key, "-", data=value)
    before = {key: tool.get(path, "Cases", key) for case in STORED for key in case[2]}
    playbook = table_playbook(fleet, "stored", STORED, path)
    first = fleet.play(playbook)
    names = tool.keys(path, "Cases")
    for case, args, expected in STORED:
        result = first.results(case)[fleet.hosts[0]]
        checks.equal(result.get("msg"), None, case + ": failure")
        # The very text the window makes, from which the lock's name follows.
        checks.equal(result["path"], path, case + ": path")
        changes = any(text != before[key] for key, text in expected.items())
        checks.equal(result["changed"], changes, case + ": changed")
        checks.equal({key: tool.get(path, "Cases", key) for key in expected}, expected, case)
        left = [name for key, text in expected.items() if text is None for name in names
                if name.startswith(key + "__$")]
        checks.equal(left, [], case + ": companion keys left")
        if args.get("existing"):
            missing = [key for key, text in expected.items() if text is None]
            checks.equal(result["missing_keys"], missing, case + ": keys left out")
    second = fleet.play(playbook)
    changed = [case for case, _, _ in STORED if second.results(case)[fleet.hosts[0]]["changed"]]
    checks.equal(changed, [], "cases changed by a second run")


def failures(fleet, tool, checks):
    """Each failing task names the unit's reason and writes nothing."""
    path = os.path.join(fleet.work, "failures.ini")
    directory = os.path.join(fleet.work, "a-directory")
    os.mkdir(directory)
    tool.run("set", "--", path, "Cases", "K", "before")
    cases = [(case, {name: value.format(directory=directory) if name in PATHS else value
                     for name, value in args.items()}, message.format(directory=directory))
             for case, args, message in FAILURES]
    before = contents([path])
    run = fleet.play(table_playbook(fleet, "failures", cases, path))
    for case, _, message in cases:
        result = run.results(case)[fleet.hosts[0]]
        checks.equal(result["outcome"], "failed", case + ": outcome")
        checks.expect(message in result.get("msg", ""),
                      "%s: message %r lacks %r" % (case, result.get("msg"), message))
    checks.expect(contents([path]) == before, "a failing task changed the file")
    checks.equal(os.listdir(directory), [], "what a failing task left in the directory")


def main():
    if shutil.which("ansible-playbook") is None:
        print("SKIP: ansible-playbook is missing "
              "(Debian's ansible-core, which scripts/install-deps.sh installs)")
        return 77
    safeini = os.path.abspath(sys.argv[1])
    # The module finds safeini on the PATH, as on a host with the package.
    os.environ["PATH"] = os.path.dirname(safeini) + os.pathsep + os.environ["PATH"]
    tool = Tool(safeini)
    checks = Checks()
    readme_shows_example(checks)
    with tempfile.TemporaryDirectory() as work:
        fleet = Fleet(work, HOSTS)
        for group in (switch_statistics, shared_file, stored_forms, failures):
            print("--- " + group.__doc__.split("\n")[0])
            group(fleet, tool, checks)
    if checks.failures:
        print("FAIL: %d expectations failed" % len(checks.failures))
        return 1
    print("PASS")
    return 0


if __name__ == "__main__":
    sys.exit(main())
