#!/usr/bin/env python3
"""Objects of different files in different threads, checked by ThreadSanitizer: builds the
library once more with -fsanitize=thread (in BUILD_DIR/thread-sanitizer, kept between runs so
that only what changed is built again), builds threads.c against it and runs it.

    thread_sanitizer_test.py SOURCE_DIR BUILD_DIR
"""
import os
import pathlib
import subprocess
import sys
import tempfile

SOURCE, BUILD = (pathlib.Path(a) for a in sys.argv[1:3])
HERE = pathlib.Path(__file__).resolve().parent


def run(*command, env=None):
    result = subprocess.run([str(c) for c in command], env=env, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"{' '.join(map(str, command))} failed ({result.returncode}):\n"
                 f"{result.stdout}\n{result.stderr}")
    return result.stdout


def main():
    build = BUILD / "thread-sanitizer"
    flags = "-fsanitize=thread -O1 -g"
    run("cmake", "-S", SOURCE, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Debug",
        "-DSAFEINI_BUILD_TESTS=OFF", "-DSAFEINI_BUILD_BENCH=OFF", "-DSAFEINI_BUILD_APP=OFF",
        f"-DCMAKE_CXX_FLAGS={flags}", "-DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread")
    run("cmake", "--build", build, "--target", "libsafeini")
    library = next(build.rglob("libsafeini.so.1"))
    program = build / "threads"
    run("gcc", "-std=c11", "-Wall", "-Wextra", "-Werror", *flags.split(), "-pthread",
        f"-I{SOURCE / 'include'}", HERE / "threads.c", "-o", program, f"-L{library.parent}",
        f"-Wl,-rpath,{library.parent}", "-l:libsafeini.so.1")
    with tempfile.TemporaryDirectory() as scratch:
        env = dict(os.environ, TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1")
        result = subprocess.run([program, scratch], env=env, capture_output=True, text=True)
    print(result.stdout, result.stderr, sep="")
    return result.returncode


if __name__ == "__main__":
    sys.exit(main())
