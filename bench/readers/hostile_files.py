#!/usr/bin/env python3
"""Writes the files of ordinary-looking lines with which an account that may write a shared
settings file could try to hold every reader: a file of nothing but headers, one section of
nothing but short keys, and the same section with a long value's head before its keys.
Usage: hostile_files.py DIRECTORY MEBIBYTES"""

import os
import sys


def text_hash(text):
    """The hash that ties a long value's first key to its companions."""
    h = 0
    for b in text:
        h = (h + b) & 0xFFFFFFFF
        h = (h - (((h << 13) | (h >> 19)) & 0xFFFFFFFF)) & 0xFFFFFFFF
    return h - (1 << 32) if h >= 1 << 31 else h


def fill(path, head, line, size):
    with open(path, "wb") as out:
        out.write(head)
        block = line * (1 << 16)
        left = size - len(head)
        while left > 0:
            out.write(block[:left - left % len(line)] if left < len(block) else block)
            left -= len(block)


def main():
    directory, mebibytes = sys.argv[1], int(sys.argv[2])
    size = mebibytes << 20
    os.makedirs(directory, exist_ok=True)
    fill(os.path.join(directory, "headers.ini"), b"[s]\nk=x\n", b"[a]\n", size)
    fill(os.path.join(directory, "keys.ini"), b"[s]\n", b"a=\n", size)
    head = b"[s]\nk=x\nk__$Count=2\nk__$Hash=%d\n" % text_hash(b"x")
    fill(os.path.join(directory, "long-head.ini"), head, b"a=\n", size)


if __name__ == "__main__":
    main()
