#!/usr/bin/env python3
"""The Linux safeini and safeini.exe under Wine on the same settings files.

interop_test.py LINUX_TOOL WINDOWS_TOOL LOCK_HOLDER WINE_RUN PREFIX [unittest options]

A file written by either tool reads the same with the other; the same operations applied by
both tools to copies of one file give the same bytes (ASCII) or the same text in the other
code page (Cyrillic: UTF-8 on Linux, 1251 on Windows); and processes of safeini.exe exclude one
another through the named mutex.
"""
import os
import subprocess
import sys
import tempfile
import time
import unittest

LINUX, WINDOWS, HOLDER, WINE_RUN, PREFIX = sys.argv[1:6]
TIMEOUT = 120  # seconds for any one process: a hang fails the test instead of the run

# Wine 8 corrupts values of 32767 bytes or more written through WritePrivateProfileStringA,
# where Windows stores them whole; Wine reads long values correctly.
WINE_LONG_WRITES = ("Wine 8 corrupts values of 32767 bytes or more written through "
                    "WritePrivateProfileStringA; Windows stores them whole")


def windows_path(path):
    """The path as a Windows program names it: Wine's drive Z: is the Unix root."""
    return "Z:" + path.replace("/", "\\")


def run(command, stdin=b""):
    done = subprocess.run(command, input=stdin, capture_output=True, timeout=TIMEOUT)
    return done.returncode, done.stdout, done.stderr


class Tool:
    """One of the two safeini programs, with the files it works on named its own way."""

    def __init__(self, command, name_file, code_page):
        self.command, self.name_file, self.code_page = command, name_file, code_page

    def text(self, text):
        return text.encode(self.code_page)

    def __call__(self, *args, stdin=b"", path=None):
        args = [self.name_file(a) if a is path else a for a in args]
        status, out, err = run(self.command + list(args), stdin)
        if status != 0:
            raise AssertionError(f"{args} exited with {status}: {err!r}")
        return out

    def argv(self, *args):
        return self.command + list(args)


linux = Tool([LINUX], lambda p: p, "utf-8")
windows = Tool([WINE_RUN, PREFIX, WINDOWS], windows_path, "cp1251")
TOOLS = {"linux": linux, "windows": windows}


class Files(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="safeini-interop-")
        self.file = os.path.join(self.dir.name, "shared.ini")

    def tearDown(self):
        self.dir.cleanup()

    def bytes(self, path=None):
        with open(path or self.file, "rb") as f:
            return f.read()

    def given(self, data, path=None):
        with open(path or self.file, "wb") as f:
            f.write(data)

    def set(self, tool, section, key, value, path=None):
        """Writes `value` (text) through standard input, in the tool's code page."""
        path = path or self.file
        tool("set", path, section, key, "-", stdin=tool.text(value), path=path)

    def get(self, tool, section, key, path=None, code_page=None):
        """The text read, taken in `code_page`: by default the reading tool's."""
        path = path or self.file
        out = tool("get", path, section, key, "<absent>", path=path)
        return out.decode(code_page or tool.code_page)


# Each value is written by one tool and read by the other, both ways. The reader gets the
# value back with every line break as CR LF, and a line end after it.
VALUES = {
    "plain": "value one",
    "line_breaks": "one\ntwo\r\nthree\n",
    "edge_blanks_and_quotes": ' "quoted" with blanks ',
    "quote_at_end": 'ends with a quote"',
    "equals_and_semicolon": "a=b ; not a comment",
    "empty": "",
    "cyrillic": "ЗЕЛВАРС: статистика\nпересчитывается",
    "multi_chunk": ("x" * 70000) + "\nend",
    "longest_single_chunk": "y" * 65532,
}
LONG = {"multi_chunk", "longest_single_chunk"}


def as_read(value):
    return value.replace("\r", "").replace("\n", "\r\n") + "\n"


class ValuesAcross(Files):
    pass


def make_value_test(name, value, writer, reader):
    def test(self):
        if writer == "windows" and name in LONG:
            self.skipTest("Wine differs from Windows: " + WINE_LONG_WRITES)
        # Bytes pass unchanged: the reader gives back the writer's bytes, in its code page.
        self.set(TOOLS[writer], "S", "K", value)
        self.assertEqual(self.get(TOOLS[reader], "S", "K", code_page=TOOLS[writer].code_page),
                         as_read(value))
    return test


for _name, _value in VALUES.items():
    for _writer, _reader in (("linux", "windows"), ("windows", "linux")):
        setattr(ValuesAcross, f"test_{_name}_{_writer}_to_{_reader}",
                make_value_test(_name, _value, _writer, _reader))


class TypedAcross(Files):
    CASES = [("int", "-2147483648"), ("float", "-1234.5"), ("float", "1E-5"),
             ("date", "05.03.2024"), ("time", "13:05:09.042"),
             ("datetime", "05.03.2024 13:05:09.042")]
    DEFAULTS = {"int": "0", "float": "0", "date": "01.01.2000", "time": "00:00:00.000",
                "datetime": "01.01.2000"}

    def test_typed_values_both_ways(self):
        for writer, reader in (("linux", "windows"), ("windows", "linux")):
            for kind, text in self.CASES:
                with self.subTest(writer=writer, kind=kind):
                    TOOLS[writer]("set-" + kind, self.file, "T", kind, text, path=self.file)
                    got = TOOLS[reader]("get-" + kind, self.file, "T", kind, self.DEFAULTS[kind],
                                        path=self.file)
                    self.assertEqual(got, (text + "\n").encode())


class EditsAcross(Files):
    def test_delete_and_erase_by_the_other_tool(self):
        for writer, editor in (("linux", "windows"), ("windows", "linux")):
            with self.subTest(writer=writer):
                long_value = "z" * 70000 if writer == "linux" else "z" * 30000 + "\n" + "w" * 10
                self.set(TOOLS[writer], "A", "Long", long_value)
                self.set(TOOLS[writer], "A", "Keep", "kept")
                self.set(TOOLS[writer], "B", "Gone", "soon")
                TOOLS[editor]("delete", self.file, "A", "Long", path=self.file)
                TOOLS[editor]("erase", self.file, "B", path=self.file)
                for tool in TOOLS.values():
                    self.assertEqual(tool("keys", self.file, "A", path=self.file), b"Keep\n")
                    self.assertEqual(tool("sections", self.file, path=self.file), b"A\n")
                os.remove(self.file)

    def test_shorter_value_drops_the_companions_of_a_longer_one(self):
        self.set(linux, "S", "K", "q" * 140000)
        self.assertEqual(windows("keys", self.file, "S", path=self.file),
                         b"K\nK__$Count\nK__$Hash\nK__$Line2\nK__$Line3\n")
        self.set(windows, "S", "K", "short")
        self.assertEqual(linux("keys", self.file, "S", path=self.file), b"K\n")
        self.assertEqual(self.get(linux, "S", "K"), "short\n")

    def test_foreign_comments_and_blank_lines(self):
        foreign = (b"; written by hand\r\n\r\n[A]\r\nk=1\r\n; about B\r\n\r\n"
                   b"[B]\r\n  spaced  =  2  \r\nx=\"3 \"\r\n")
        for writer in TOOLS:
            with self.subTest(writer=writer):
                self.given(foreign)
                self.set(TOOLS[writer], "A", "new", "v")
                for tool in TOOLS.values():
                    self.assertEqual(tool("values", self.file, "A", path=self.file), b"k=1\nnew=v\n")
                    self.assertEqual(tool("values", self.file, "B", path=self.file),
                                     b"spaced=2\nx=3 \n")
                self.assertIn(b"; written by hand\r\n", self.bytes())
                self.assertIn(b"; about B\r\n", self.bytes())


class SameOperations(Files):
    """The same operations by both tools on copies of one file."""

    START = b"; settings\r\n[ABD]\r\nRecompute=1\r\n[Other]\r\nk=v\r\n"

    def apply(self, tool, path, operations):
        for operation in operations:
            if operation[0] == "set":
                self.set(tool, operation[1], operation[2], operation[3], path=path)
            else:
                tool(operation[0], path, *operation[1:], path=path)

    def outcome(self, operations):
        files = {}
        for name, tool in TOOLS.items():
            path = os.path.join(self.dir.name, name + ".ini")
            self.given(self.START, path)
            self.apply(tool, path, operations)
            files[name] = self.bytes(path)
        return files

    def test_ascii_gives_the_same_bytes(self):
        operations = [
            ("set-int", "ABD", "Recompute", "0"),
            ("set", "Other", "Lines", "one\ntwo\n"),
            ("set", "Other", "Quoted", " edge "),
            ("set-float", "Numbers", "Third", "0.333333333333333"),
            ("set-datetime", "Numbers", "When", "05.03.2024 13:05:09.042"),
            ("set", "Other", "k", "replaced"),
            ("delete", "Other", "Quoted"),
            ("set", "Gone", "x", "1"),
            ("erase", "Gone"),
        ]
        files = self.outcome(operations)
        self.assertEqual(files["linux"], files["windows"])

    def test_cyrillic_differs_only_by_the_code_page(self):
        operations = [("set", "Параметры", "Ключ", "Значение\nвторая строка"),
                      ("set", "ABD", "Комментарий", " ЗЕЛВАРС ")]
        files = self.outcome(operations)
        self.assertNotEqual(files["linux"], files["windows"])
        converted = subprocess.run(["iconv", "-f", "CP1251", "-t", "UTF-8"],
                                   input=files["windows"], capture_output=True, check=True)
        self.assertEqual(converted.stdout, files["linux"])


class MutexAcrossProcesses(Files):
    """safeini.exe processes under Wine exclude one another through the named mutex."""

    WRITERS, READERS, ROUNDS = 3, 2, 4

    @staticmethod
    def value_of(writer, round_):
        # Every byte follows from the writer and round, so a mixture cannot pass for one write;
        # below Wine's limit for one value, with line breaks stored as tokens.
        head = f"w{writer}r{round_}|"
        body = "".join(chr(ord("a") + (writer * 7 + round_ + i) % 26) + ("\n" if i % 1000 == 999 else "")
                       for i in range(20000 + 1000 * writer + 7 * round_))
        return head + body

    def whole_values(self):
        return {as_read(self.value_of(w, r)).encode() for w in range(self.WRITERS)
                for r in range(self.ROUNDS)} | {b"<absent>\n"}

    def test_writers_and_readers_see_whole_values_and_lose_nothing(self):
        script = os.path.join(self.dir.name, "writer.sh")
        path = windows_path(self.file)
        started = time.monotonic()
        writers = []
        for w in range(self.WRITERS):
            # One shell per writer runs its rounds in order, each one safeini.exe process.
            inputs = []
            for r in range(self.ROUNDS):
                name = os.path.join(self.dir.name, f"w{w}r{r}")
                with open(name, "wb") as f:
                    f.write(self.value_of(w, r).encode())
                inputs.append(name)
            commands = " && ".join(
                " ".join(f"'{a}'" for a in windows.argv("set", path, "S", key, "-")) + f" <'{i}'"
                for i in inputs for key in ("Shared", f"Own{w}"))
            writers.append(subprocess.Popen(["bash", "-c", commands]))
        wholes, reads = self.whole_values(), 0
        while any(p.poll() is None for p in writers):
            self.assertLess(time.monotonic() - started, TIMEOUT, "the writers hang")
            status, out, err = run(windows.argv("get", path, "S", "Shared", "<absent>"))
            self.assertEqual(status, 0, err)
            self.assertIn(out, wholes, "a read saw a mixture of writes")
            reads += 1
        self.assertTrue(all(p.returncode == 0 for p in writers))
        self.assertGreater(reads, 0)
        for w in range(self.WRITERS):
            self.assertEqual(self.get(windows, "S", f"Own{w}"),
                             as_read(self.value_of(w, self.ROUNDS - 1)))
        self.assertIn(self.get(linux, "S", "Shared").encode(), wholes)

    def test_holder_killed_frees_the_waiters_at_once(self):
        path = windows_path(self.file)
        holder = subprocess.Popen([WINE_RUN, PREFIX, HOLDER, path], stdout=subprocess.PIPE,
                                  stdin=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            waiter = subprocess.Popen(windows.argv("set", path, "S", "K", "after"),
                                      stdout=subprocess.DEVNULL)
            with self.assertRaises(subprocess.TimeoutExpired, msg="the lock did not hold"):
                waiter.wait(timeout=3)
            holder.kill()  # ends the Windows process without a release: the mutex is abandoned
            killed = time.monotonic()
            self.assertEqual(waiter.wait(timeout=TIMEOUT), 0)
            self.assertLess(time.monotonic() - killed, 5, "the waiter was not freed at once")
            self.assertEqual(self.get(linux, "S", "K"), "after\n")
        finally:
            holder.kill()
            holder.communicate()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]] + sys.argv[6:], verbosity=2)
