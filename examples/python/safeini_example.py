#!/usr/bin/env python3
"""Writes a settings file through safeini's Python package and reads it back.

    safeini_example.py FILE
"""
import sys

import safeini

SECTION = "Python example"


def main(path):
    text = "".join(f"line {n:04d} of a long value written from Python\r\n" for n in range(1, 1601))
    try:
        with safeini.open(path) as f:
            with f.group():  # both keys reach the file together, or neither does
                f.set(SECTION, "Text", text)
                f.set_int(SECTION, "Count", 3)
            with f.lock():  # a read-modify-write no other user can come between
                f.set_int(SECTION, "Count", f.get_int(SECTION, "Count", 0) + 1)
            read = f.get(SECTION, "Text", "")
            print(f"Text: {len(read)} bytes, {'the same' if read == text else 'DIFFERENT'}")
            print(f"Count: {f.get_int(SECTION, 'Count', 0)}")
            print(f"keys: {' '.join(f.keys(SECTION))}")
            return 0 if read == text else 1
    except safeini.Error as error:  # the unit's chained message, and the C interface's status
        print(f"status {error.status}: {error}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: safeini_example.py FILE")
    sys.exit(main(sys.argv[1]))
