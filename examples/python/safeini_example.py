#!/usr/bin/env python3
"""Writes a settings file through safeini's C interface from Python (ctypes) and reads it back.

    safeini_example.py FILE [LIBRARY]

LIBRARY is the shared library's path; without it the system's libsafeini.so.1 is loaded.
"""
import ctypes
import sys

SECTION = b"Python example"


def load(path):
    lib = ctypes.CDLL(path)
    file_p, text_p = ctypes.c_void_p, ctypes.c_char_p
    error_p = ctypes.POINTER(ctypes.c_void_p)
    lib.safeini_open.argtypes = [text_p, ctypes.POINTER(file_p), error_p]
    lib.safeini_close.argtypes = [file_p]
    lib.safeini_write_string.argtypes = [file_p, text_p, text_p, text_p, error_p]
    lib.safeini_read_string.argtypes = [file_p, text_p, text_p, text_p,
                                        ctypes.POINTER(ctypes.c_void_p),
                                        ctypes.POINTER(ctypes.c_size_t), error_p]
    lib.safeini_free.argtypes = [ctypes.c_void_p]
    return lib


class SafeIniError(Exception):
    pass


def check(lib, status, error):
    """Raises the library's message when a call failed, and frees it."""
    if status != 0:
        message = ctypes.string_at(error.value).decode() if error.value else ""
        lib.safeini_free(error)
        raise SafeIniError(f"status {status}: {message}")


def main(path, library="libsafeini.so.1"):
    lib = load(library)
    error = ctypes.c_void_p()
    handle = ctypes.c_void_p()
    check(lib, lib.safeini_open(path.encode(), ctypes.byref(handle), ctypes.byref(error)), error)
    try:
        text = b"".join(b"line %04d of a long value written from Python\r\n" % n
                        for n in range(1, 1601))
        check(lib, lib.safeini_write_string(handle, SECTION, b"Text", text,
                                             ctypes.byref(error)), error)
        value, length = ctypes.c_void_p(), ctypes.c_size_t()
        check(lib, lib.safeini_read_string(handle, SECTION, b"Text", b"", ctypes.byref(value),
                                           ctypes.byref(length), ctypes.byref(error)), error)
        read = ctypes.string_at(value.value, length.value)
        lib.safeini_free(value)
        print(f"Text: {len(read)} bytes, {'the same' if read == text else 'DIFFERENT'}")
        return 0 if read == text else 1
    finally:
        lib.safeini_close(handle)


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
