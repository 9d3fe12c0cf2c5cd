#!/usr/bin/env python3
"""The C example built against the Windows SDK folder, under Wine, with safeini.exe.

sdk_example_test.py SOURCE_DIR BUILD_DIR C_COMPILER WINDOWS_TOOL WINE_RUN PREFIX

Installs the development files of the cross build, builds examples/c/example.c with them as a
user would (headers, import library, safeini.dll beside the program), and shows safeini.exe
waiting while the example holds a file's lock through the DLL.
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE, BUILD, CC, WINDOWS, WINE_RUN, PREFIX = sys.argv[1:7]
TIMEOUT = 120


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def run(*command):
    done = subprocess.run([str(c) for c in command], capture_output=True, timeout=TIMEOUT)
    if done.returncode != 0:
        raise AssertionError(f"{command} exited with {done.returncode}: {done.stderr!r}")
    return done.stdout


class SdkExample(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        root = pathlib.Path(cls.scratch.name)
        run("cmake", "--install", BUILD, "--prefix", root / "prefix", "--component",
            "development")
        sdk = root / "prefix/sdk"
        cls.example = root / "example-c.exe"
        run(CC, "-std=c99", "-O2", "-Wall", "-Werror", f"-I{sdk / 'include'}",
            pathlib.Path(SOURCE) / "examples/c/example.c", f"-L{sdk / 'lib'}", "-lsafeini",
            "-o", cls.example)
        shutil.copy(sdk / "bin/safeini.dll", root)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def windows(self, *args):
        return run(WINE_RUN, PREFIX, WINDOWS, *args)

    def test_safeini_exe_waits_while_the_example_holds_the_lock(self):
        ini = windows_path(pathlib.Path(self.scratch.name) / "shared.ini")
        started = time.monotonic()
        self.windows("set", ini, "Shared", "Key", "value")
        hold = max(3.0, 3 * (time.monotonic() - started))  # well beyond a process's start
        holder = subprocess.Popen([WINE_RUN, PREFIX, self.example, "hold", ini],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"holding")
            reader = subprocess.Popen([WINE_RUN, PREFIX, WINDOWS, "get", ini, "Shared", "Key"],
                                      stdout=subprocess.PIPE)
            time.sleep(hold)
            self.assertIsNone(reader.poll(), "safeini.exe did not wait for the lock")
            holder.stdin.write(b"\n")
            holder.stdin.flush()
            self.assertEqual(reader.communicate(timeout=TIMEOUT)[0].strip(), b"value")
        finally:
            holder.stdin.close()
            holder.stdout.close()
            self.assertEqual(holder.wait(timeout=TIMEOUT), 0)

    @unittest.skip("Wine 8 corrupts values of 32767 bytes or more written through "
                   "WritePrivateProfileStringA, and the example writes one; Windows stores them "
                   "whole")
    def test_example_writes_what_safeini_exe_reads(self):
        ini = windows_path(pathlib.Path(self.scratch.name) / "written.ini")
        self.assertIn(b"the same", run(WINE_RUN, PREFIX, self.example, "write", ini))
        self.assertEqual(self.windows("get-int", ini, "C example", "Count", "0").strip(), b"42")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
