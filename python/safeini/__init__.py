"""Settings files shared safely by the programs of a machine: Python's interface to libsafeini.

INI files read and written key by key; every call takes the file's machine-wide lock, which
all its users share (the safeini tool, programs in C, C++ and Python), so no call sees
another's write half done. Values may be of any length and hold line breaks (a value read back
has them as CR LF).

    import safeini

    with safeini.open("/etc/cnf.ini") as f:
        recompute = f.get_int("ABD", "Recompute", 0)
        with f.lock():                    # other users wait until the block ends
            f.set_int("Stats", "Runs", f.get_int("Stats", "Runs", 0) + 1)
        with f.group():                   # both keys reach the file together, or neither
            f.set("Log", "Boot", "ok")
            f.set_datetime("Log", "When", datetime.datetime.now())

Texts are str, encoded as UTF-8 (the system's code page on Linux); the bytes forms take and
give bytes. Dates and times are datetime objects, kept as the unit keeps them (dd.mm.yyyy,
hh:nn:ss.zzz). A failure raises safeini.Error, with the unit's chained message and the C
interface's status. One object belongs to the thread that opened it.
"""
import contextlib
import ctypes
import ctypes.util
import datetime

__all__ = ["open", "File", "Error", "AccessDenied", "Timeout", "Status"]

_SONAME = "libsafeini.so.1"


class Status:
    """The C interface's statuses (safeini.h)."""
    OK = 0
    INI_ERROR = 1
    CONVERT_ERROR = 2
    ERROR = 3
    OUT_OF_MEMORY = 4
    INVALID_ARGUMENT = 5
    ACCESS_DENIED = 6
    TIMEOUT = 7
    NOT_LOCKED = 8


class Error(Exception):
    """A call the unit refused or that failed: `message` names each layer the failure passed
    ("TSafeIniFile.WriteString -> ..."), `status` is the C interface's (Status)."""

    def __init__(self, status, message):
        super().__init__(message)
        self.status = status
        self.message = message


class AccessDenied(Error):
    """The file exists but this account may not read it (a missing file reads as empty)."""


class Timeout(Error):
    """Another holder kept the lock for all the time allowed."""


def _load():
    # The soname first, as the dynamic linker finds it (the package's library, or one named by
    # LD_LIBRARY_PATH); then whatever name ctypes.util finds for "safeini".
    try:
        return ctypes.CDLL(_SONAME)
    except OSError:
        found = ctypes.util.find_library("safeini")
        if not found:
            raise
        return ctypes.CDLL(found)


_lib = _load()
_file_p = ctypes.c_void_p
_text = ctypes.c_char_p
_out = ctypes.POINTER(ctypes.c_void_p)
_names_p = ctypes.POINTER(ctypes.POINTER(ctypes.c_char_p))


def _declare(name, *argtypes):
    function = getattr(_lib, "safeini_" + name)
    function.argtypes = list(argtypes)
    function.restype = ctypes.c_int
    return function


_open = _declare("open", _text, ctypes.POINTER(_file_p), _out)
_lib.safeini_close.argtypes = [_file_p]
_lib.safeini_close.restype = None
_lib.safeini_free.argtypes = [ctypes.c_void_p]
_lib.safeini_free.restype = None
_flush = _declare("flush", _file_p, _out)
_read_string = _declare("read_string", _file_p, _text, _text, _text, _out,
                        ctypes.POINTER(ctypes.c_size_t), _out)
_write_string = _declare("write_string", _file_p, _text, _text, _text, _out)
_has_key = _declare("has_key", _file_p, _text, _text, ctypes.POINTER(ctypes.c_int), _out)
_delete_key = _declare("delete_key", _file_p, _text, _text, _out)
_erase_section = _declare("erase_section", _file_p, _text, _out)
_read_int64 = _declare("read_int64", _file_p, _text, _text, ctypes.c_int64,
                       ctypes.POINTER(ctypes.c_int64), _out)
_write_int64 = _declare("write_int64", _file_p, _text, _text, ctypes.c_int64, _out)
_read_numbers = {kind: _declare("read_" + kind, _file_p, _text, _text, ctypes.c_double,
                                ctypes.POINTER(ctypes.c_double), _out)
                 for kind in ("float", "date", "time", "datetime")}
_write_numbers = {kind: _declare("write_" + kind, _file_p, _text, _text, ctypes.c_double, _out)
                  for kind in ("float", "date", "time", "datetime")}
_read_sections = _declare("read_sections", _file_p, _names_p, ctypes.POINTER(ctypes.c_size_t),
                          _out)
_read_keys = _declare("read_keys", _file_p, _text, _names_p, ctypes.POINTER(ctypes.c_size_t),
                      _out)
_read_values = _declare("read_values", _file_p, _text, _names_p, _names_p,
                        ctypes.POINTER(ctypes.c_size_t), _out)
_enter_lock = _declare("enter_lock", _file_p, _out)
_try_enter_lock = _declare("try_enter_lock", _file_p, ctypes.c_uint32, _out)
_leave_lock = _declare("leave_lock", _file_p, _out)
_begin_group = _declare("begin_group", _file_p, _out)
_commit_group = _declare("commit_group", _file_p, _out)
_cancel_group = _declare("cancel_group", _file_p, _out)

_ERRORS = {Status.ACCESS_DENIED: AccessDenied, Status.TIMEOUT: Timeout}

# Dates are days since 30 December 1899, the fraction being the time of day.
_EPOCH = datetime.datetime(1899, 12, 30)
_DAY = datetime.timedelta(days=1)


def _call(function, *args):
    """Calls the C function with an error pointer last; raises its failure."""
    error = ctypes.c_void_p()
    status = function(*args, ctypes.byref(error))
    if status != Status.OK:
        message = (ctypes.string_at(error.value).decode("utf-8", "replace") if error.value
                   else "out of memory" if status == Status.OUT_OF_MEMORY else "")
        _lib.safeini_free(error)
        raise _ERRORS.get(status, Error)(status, message)


def _bytes(text):
    return text if isinstance(text, bytes) else str(text).encode()


def _take_names(names, count):
    """The list's texts as bytes, and the list freed."""
    try:
        return [names[n] for n in range(count.value)]
    finally:
        _lib.safeini_free(names)


def _to_days(moment):
    if isinstance(moment, datetime.datetime):
        return (moment.replace(tzinfo=None) - _EPOCH) / _DAY
    if isinstance(moment, datetime.date):
        return float((moment - _EPOCH.date()).days)
    if isinstance(moment, datetime.time):
        return (datetime.datetime.combine(_EPOCH, moment) - _EPOCH) / _DAY
    raise TypeError(f"a date, time or datetime, not {type(moment).__name__}")


def _from_days(days):
    # Rounded to the millisecond the file keeps.
    moment = _EPOCH + datetime.timedelta(milliseconds=round(days * 86400000))
    return moment


class File:
    """A settings file opened by safeini.open; close it, or use it in a with statement."""

    def __init__(self, path):
        self._handle = _file_p()
        self.path = path
        _call(_open, _bytes(path), ctypes.byref(self._handle))

    def close(self):
        """Writes what waits for the disk and gives up the lock the object holds."""
        if self._handle:
            _lib.safeini_close(self._handle)
            self._handle = _file_p()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        self.close()

    def _h(self):
        if not self._handle:
            raise ValueError("the settings file is closed")
        return self._handle

    def flush(self):
        """Makes this process's changes to the file reach the disk."""
        _call(_flush, self._h())

    # Texts.
    def get_bytes(self, section, key, default=b""):
        value, length = ctypes.c_void_p(), ctypes.c_size_t()
        _call(_read_string, self._h(), _bytes(section), _bytes(key), _bytes(default),
              ctypes.byref(value), ctypes.byref(length))
        try:
            return ctypes.string_at(value.value, length.value)
        finally:
            _lib.safeini_free(value)

    def get(self, section, key, default=None):
        """The key's text, or `default` when the file, section or key is missing."""
        with self.lock():  # the key looked for is the key read
            if not self.has_key(section, key):
                return default
            return self.get_bytes(section, key).decode()

    def set(self, section, key, value):
        """Writes the key's text, of any length, with its line breaks."""
        _call(_write_string, self._h(), _bytes(section), _bytes(key), _bytes(value))

    def has_key(self, section, key):
        found = ctypes.c_int()
        _call(_has_key, self._h(), _bytes(section), _bytes(key), ctypes.byref(found))
        return bool(found.value)

    def delete(self, section, key=None):
        """Deletes the key with the keys that carry the rest of a long value, or with no key
        the whole section. A missing one is no failure."""
        if key is None:
            _call(_erase_section, self._h(), _bytes(section))
        else:
            _call(_delete_key, self._h(), _bytes(section), _bytes(key))

    # Typed values: a read gives `default` (of the type; any value for dates and times) when
    # the key is missing, empty or of another type.
    def get_int(self, section, key, default=0):
        value = ctypes.c_int64()
        _call(_read_int64, self._h(), _bytes(section), _bytes(key), default, ctypes.byref(value))
        return value.value

    def set_int(self, section, key, value):
        _call(_write_int64, self._h(), _bytes(section), _bytes(key), int(value))

    def get_bool(self, section, key, default=False):
        """A flag, kept as 1 or 0: any integer but 0 is true."""
        return self.get_int(section, key, 1 if default else 0) != 0

    def set_bool(self, section, key, value):
        self.set_int(section, key, 1 if value else 0)

    def _get_number(self, kind, section, key, default):
        value = ctypes.c_double()
        _call(_read_numbers[kind], self._h(), _bytes(section), _bytes(key), default,
              ctypes.byref(value))
        return value.value

    def get_float(self, section, key, default=0.0):
        return self._get_number("float", section, key, float(default))

    def set_float(self, section, key, value):
        _call(_write_numbers["float"], self._h(), _bytes(section), _bytes(key), float(value))

    def _get_moment(self, kind, section, key, default):
        # A default no date can equal tells a missing key.
        missing = -1e18
        days = self._get_number(kind, section, key, missing)
        return default if days == missing else _from_days(days)

    def get_date(self, section, key, default=None):
        moment = self._get_moment("date", section, key, None)
        return default if moment is None else moment.date()

    def get_time(self, section, key, default=None):
        moment = self._get_moment("time", section, key, None)
        return default if moment is None else moment.time()

    def get_datetime(self, section, key, default=None):
        return self._get_moment("datetime", section, key, default)

    def set_date(self, section, key, value):
        _call(_write_numbers["date"], self._h(), _bytes(section), _bytes(key), _to_days(value))

    def set_time(self, section, key, value):
        _call(_write_numbers["time"], self._h(), _bytes(section), _bytes(key), _to_days(value))

    def set_datetime(self, section, key, value):
        _call(_write_numbers["datetime"], self._h(), _bytes(section), _bytes(key),
              _to_days(value))

    # Lists.
    def sections(self):
        names, count = ctypes.POINTER(ctypes.c_char_p)(), ctypes.c_size_t()
        _call(_read_sections, self._h(), ctypes.byref(names), ctypes.byref(count))
        return [name.decode() for name in _take_names(names, count)]

    def keys(self, section):
        """The section's keys, without the companion keys of long values."""
        names, count = ctypes.POINTER(ctypes.c_char_p)(), ctypes.c_size_t()
        _call(_read_keys, self._h(), _bytes(section), ctypes.byref(names), ctypes.byref(count))
        return [name.decode() for name in _take_names(names, count)]

    def items(self, section):
        """The section's keys and whole values, as (key, value) pairs from one version of the
        file."""
        keys, values = ctypes.POINTER(ctypes.c_char_p)(), ctypes.POINTER(ctypes.c_char_p)()
        count = ctypes.c_size_t()
        _call(_read_values, self._h(), _bytes(section), ctypes.byref(keys), ctypes.byref(values),
              ctypes.byref(count))
        names = _take_names(keys, count)
        texts = _take_names(values, count)
        return [(k.decode(), v.decode()) for k, v in zip(names, texts)]

    # The lock and key groups.
    @contextlib.contextmanager
    def lock(self, timeout=None):
        """Holds the file's lock for the block: every other user of the file waits meanwhile.
        With `timeout` (seconds), raises Timeout when another holder kept it that long."""
        if timeout is None:
            _call(_enter_lock, self._h())
        else:
            _call(_try_enter_lock, self._h(), max(0, int(timeout * 1000)))
        try:
            yield self
        finally:
            _call(_leave_lock, self._h())

    @contextlib.contextmanager
    def group(self):
        """The block's writes and deletes reach the file together when it ends, and not at all
        when it raises; the file's lock is held meanwhile."""
        _call(_begin_group, self._h())
        try:
            yield self
        except BaseException:
            _call(_cancel_group, self._h())
            raise
        _call(_commit_group, self._h())


def open(path):  # pylint: disable=redefined-builtin
    """Opens the settings file at `path`, which need not exist yet: the first write makes it."""
    return File(path)
