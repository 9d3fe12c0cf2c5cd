#!/usr/bin/env python3
"""The library as its users see it: installs the build into a scratch prefix, builds the
examples against it (the C++ one with CMake, shared and static, in C++20, C++17 and C++14,
which the package raises to C++17; the C one with pkg-config, and with CMake in a project of C
alone that links the static library),
runs them and the Python one (with the installed Python package), and has the safeini tool read back what they wrote, long values
included; a C program that holds the file's lock makes safeini wait.

    examples_test.py SOURCE_DIR BUILD_DIR SAFEINI [SANITIZER_FLAGS]
"""
import datetime
import os
import pathlib
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE, BUILD, SAFEINI = (pathlib.Path(a) for a in sys.argv[1:4])
SANITIZE = sys.argv[4] if len(sys.argv) > 4 else ""


def run(*command, env=None, stdin=b""):
    result = subprocess.run([c if isinstance(c, bytes) else str(c) for c in command], env=env,
                            input=stdin, capture_output=True)
    if result.returncode != 0:
        raise AssertionError(f"{command} failed ({result.returncode}):\n"
                             f"{result.stdout.decode()}\n{result.stderr.decode()}")
    return result.stdout


def long_text(line, count):
    return b"".join(line % n for n in range(1, count + 1))


class InstalledLibrary(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        root = pathlib.Path(cls.scratch.name)
        cls.prefix = root / "prefix"
        for component in ("library", "development", "python", "programs"):
            run("cmake", "--install", BUILD, "--prefix", cls.prefix, "--component", component)
        cls.libdir = next(p.parent for p in cls.prefix.rglob("libsafeini.so.1"))
        cls.env = dict(os.environ, LD_LIBRARY_PATH=str(cls.libdir),
                       ASAN_OPTIONS="detect_leaks=0")
        cls.programs = {}
        for kind, standard in (("shared", 20), ("static", 20), ("shared", 17), ("shared", 14)):
            name = f"cpp-{kind}-{standard}"
            cls.build_with_cmake(name, SOURCE / "examples/cpp", f"-DCMAKE_CXX_FLAGS={SANITIZE}",
                                 f"-DCMAKE_CXX_STANDARD={standard}",
                                 f"-DSAFEINI_STATIC={'ON' if kind == 'static' else 'OFF'}")
            cls.programs[name] = root / name / "example-cpp"
        cls.build_with_cmake("c-static", SOURCE / "tests/library/consumers/c-static",
                             f"-DCMAKE_C_FLAGS={SANITIZE}",
                             f"-DEXAMPLE_SOURCE={SOURCE / 'examples/c/example.c'}")
        cls.programs["c-static"] = root / "c-static" / "example-c"
        c_build = root / "c"
        c_build.mkdir()
        run("make", "-f", SOURCE / "examples/c/Makefile", "-C", c_build,
            f"VPATH={SOURCE / 'examples/c'}", f"CFLAGS=-O2 -Wall -Wextra -Werror {SANITIZE}",
            env=dict(os.environ, PKG_CONFIG_PATH=str(cls.libdir / "pkgconfig")))
        cls.programs["c"] = c_build / "example-c"
        pkg = dict(os.environ, PKG_CONFIG_PATH=str(cls.libdir / "pkgconfig"))
        flags = run("pkg-config", "--cflags", "--libs", "safeini", env=pkg).decode().split()
        cls.programs["host-names"] = root / "host-names"
        run("gcc", "-O2", "-Wall", "-Wextra", "-Werror", *SANITIZE.split(),
            SOURCE / "tests/library/host_names.c", "-o", cls.programs["host-names"], *flags)

    @classmethod
    def build_with_cmake(cls, name, project, *options):
        build = pathlib.Path(cls.scratch.name) / name
        run("cmake", "-S", project, "-B", build, "-G", "Ninja",
            f"-DCMAKE_PREFIX_PATH={cls.prefix}", *options)
        run("cmake", "--build", build)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def setUp(self):
        self.file = pathlib.Path(self.scratch.name) / f"{self.id().split('.')[-1]}.ini"

    def safeini(self, *args):
        return run(SAFEINI, *args)

    def test_installed_headers_stand_alone(self):
        include = self.prefix / "include"
        for header in sorted(include.rglob("*.h")):
            name = header.relative_to(include)
            with self.subTest(header=name):
                run("g++", "-std=c++20", "-fsyntax-only", "-Wall", "-Werror", f"-I{include}",
                    "-x", "c++", "-", stdin=f"#include <{name}>\n".encode())
        run("gcc", "-std=c99", "-fsyntax-only", "-Wall", "-Werror", "-pedantic", f"-I{include}",
            "-x", "c", "-", stdin=b"#include <safeini/safeini.h>\n")

    def test_installed_safeini_runs_from_the_prefix(self):
        env = {k: v for k, v in self.env.items() if k != "LD_LIBRARY_PATH"}
        installed = self.prefix / "bin/safeini"
        run(installed, "set", self.file, "Installed", "Key", "value", env=env)
        self.assertEqual(run(installed, "get", self.file, "Installed", "Key", env=env),
                         b"value\n")

    def test_pkg_config_names_the_installed_library(self):
        flags = run("pkg-config", "--cflags", "--libs", "safeini",
                    env=dict(os.environ, PKG_CONFIG_PATH=str(self.libdir / "pkgconfig")))
        self.assertEqual([f[:2] + os.path.normpath(f[2:]) for f in flags.decode().split()],
                         [f"-I{self.prefix / 'include'}", f"-L{self.libdir}", "-lsafeini"])

    def test_c_program_writes_what_safeini_reads(self):
        text = long_text(b"line %04d of a long value written from C\r\n", 1700)
        self.assertGreater(len(text), 65532)
        day = datetime.date(1899, 12, 30) + datetime.timedelta(days=45356)
        for program in ("c", "c-static"):
            with self.subTest(program=program):
                self.file.unlink(missing_ok=True)
                out = run(self.programs[program], "write", self.file, env=self.env).decode()
                self.assertIn("the same", out)
                self.assertIn("3 keys: Text Count Day", out)
                self.assertEqual(self.safeini("get", self.file, "C example", "Text"),
                                 text + b"\n")
                self.assertEqual(self.safeini("get-int", self.file, "C example", "Count", "0"),
                                 b"42\n")
                self.assertEqual(
                    self.safeini("get-date", self.file, "C example", "Day", "01.01.2000"),
                    day.strftime("%d.%m.%Y\n").encode())
                self.assertIn("status 1, TSafeIniFile.WriteString -> Не указано название секции",
                              out)

    def test_cpp_program_writes_what_safeini_reads(self):
        text = long_text(b"line %d of a long value written from C++, with = and ;\r\n", 1200)
        for program in (p for p in self.programs if p.startswith("cpp-")):
            with self.subTest(program=program):
                self.file.unlink(missing_ok=True)
                out = run(self.programs[program], self.file, env=self.env).decode()
                self.assertIn("the same", out)
                self.assertIn("empty section: TSafeIniFile.WriteString -> Не указано название "
                              "секции", out)
                self.assertIn("huge number: TSafeIniFile.ReadFloat -> ", out)
                self.assertEqual(self.safeini("get", self.file, "C++ example", "Text"),
                                 text + b"\n")
                self.assertEqual(self.safeini("get-float", self.file, "C++ example", "Ratio",
                                              "0"), b"0.1\n")

    def test_python_program_writes_what_safeini_reads(self):
        env = dict(self.env, PYTHONPATH=str(self.prefix / "lib/python3/dist-packages"))
        if SANITIZE:  # the library needs the sanitizers' runtime, and the C++ one, loaded first
            env["LD_PRELOAD"] = " ".join(
                run("gcc", f"-print-file-name={name}").decode().strip()
                for name in ("libasan.so", "libstdc++.so.6"))
        out = run(sys.executable, SOURCE / "examples/python/safeini_example.py", self.file,
                  env=env)
        self.assertIn(b"the same", out)
        self.assertIn(b"Count: 4\nkeys: Text Count\n", out)
        text = long_text(b"line %04d of a long value written from Python\r\n", 1600)
        self.assertEqual(self.safeini("get", self.file, "Python example", "Text"), text + b"\n")

    def test_a_program_s_own_names_change_nothing_inside(self):
        # A long value goes out with the library's own hash: safeini reads it back whole.
        text = long_text(b"line %04d of a long value from a program with names of its own\r\n",
                         1200)
        self.assertGreater(len(text), 65532)
        run(self.programs["host-names"], "write", self.file, text, env=self.env)
        self.assertEqual(self.safeini("get", self.file, "Host", "Key"), text + b"\n")
        # A refused write is retried by the library's own clock, which moves: it gives up.
        os.chmod(self.scratch.name, 0o755)
        os.chmod(self.file, 0o444)

        def as_other_account():
            if os.getuid() == 0:
                os.setgid(65534)
                os.setuid(65534)
        try:
            refused = subprocess.run([self.programs["host-names"], "write", self.file, "new"],
                                     env=self.env, preexec_fn=as_other_account,
                                     capture_output=True, timeout=30)
        except subprocess.TimeoutExpired:
            self.fail("a refused write was still being retried after 30 s")
        self.assertEqual(refused.returncode, 1, refused.stdout + refused.stderr)
        self.assertIn(b"Unable to write to", refused.stdout)

    def test_safeini_waits_while_a_c_program_holds_the_lock(self):
        self.safeini("set", self.file, "Shared", "Key", "value")
        holder = subprocess.Popen([self.programs["c"], "hold", self.file], env=self.env,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline(), b"holding\n")
            reader = subprocess.Popen([SAFEINI, "get", self.file, "Shared", "Key"],
                                      stdout=subprocess.PIPE)
            time.sleep(1.5)
            self.assertIsNone(reader.poll(), "safeini did not wait for the lock")
            released = time.monotonic()
            holder.stdin.write(b"\n")
            holder.stdin.flush()
            self.assertEqual(reader.communicate(timeout=30)[0], b"value\n")
            self.assertLess(time.monotonic() - released, 10)
        finally:
            holder.stdin.close()
            holder.stdout.close()
            self.assertEqual(holder.wait(timeout=30), 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
