"""The Python package over the C interface: values, lists, errors, key groups, and the lock
shared with other processes."""
import datetime
import os
import subprocess
import sys
import textwrap

import pytest

import safeini


@pytest.fixture
def path(tmp_path):
    return str(tmp_path / "settings.ini")


def python(script, *args, **kwargs):
    """Another process running `script` with this package."""
    return subprocess.Popen([sys.executable, "-c", textwrap.dedent(script), *args],
                            stdout=subprocess.PIPE, stdin=subprocess.PIPE, **kwargs)


def test_typed_values_read_back_and_missing_ones_give_the_default(path):
    day = datetime.date(2024, 3, 5)
    moment = datetime.datetime(2024, 3, 5, 17, 45, 30, 250000)
    with safeini.open(path) as f:
        f.set("S", "text", "две\nстроки")
        f.set_int("S", "int", -2**63)
        f.set_float("S", "float", 0.1)
        f.set_bool("S", "flag", True)
        f.set_date("S", "date", day)
        f.set_time("S", "time", moment.time())
        f.set_datetime("S", "datetime", moment)
        assert f.get("S", "text") == "две\r\nстроки"
        assert f.get_int("S", "int") == -2**63
        assert f.get_float("S", "float") == 0.1
        assert f.get_bool("S", "flag") is True
        assert f.get_date("S", "date") == day
        assert f.get_time("S", "time") == moment.time()
        assert f.get_datetime("S", "datetime") == moment
        for read, default in ((f.get, "default"), (f.get_int, 7), (f.get_float, 2.5),
                              (f.get_bool, True), (f.get_date, day), (f.get_time, None),
                              (f.get_datetime, moment)):
            assert read("S", "missing", default) == default, read.__name__
        assert f.get("S", "int", "x") == str(-2**63)
        assert f.get_int("S", "text", 5) == 5, "no integer"
    with open(path, "rb") as stored:
        assert b"date=05.03.2024\r\n" in stored.read()


def test_lists_show_values_not_their_companions(path):
    long_value = "x" * 70000 + "\nend"
    with safeini.open(path) as f:
        f.set("A", "Big", long_value)
        f.set("A", "Small", "1")
        f.set("B", "k", "v")
        assert f.sections() == ["A", "B"]
        assert f.keys("A") == ["Big", "Small"]
        assert f.items("A") == [("Big", long_value.replace("\n", "\r\n")), ("Small", "1")]
        f.delete("A", "Big")
        assert f.keys("A") == ["Small"]
        f.delete("B")
        assert f.sections() == ["A"]
        assert f.keys("Missing") == [] and f.items("Missing") == []


def test_errors_carry_the_chained_message_and_the_status(path):
    with safeini.open(path) as f:
        with pytest.raises(safeini.Error) as refused:
            f.set("", "k", "v")
        assert refused.value.status == safeini.Status.INI_ERROR
        assert refused.value.message.startswith("TSafeIniFile.WriteString -> ")
        assert path in str(refused.value)
        f.set("S", "huge", "1e999")
        with pytest.raises(safeini.Error) as overflow:
            f.get_float("S", "huge")
        assert overflow.value.status == safeini.Status.ERROR
        assert overflow.value.message.startswith("TSafeIniFile.ReadFloat -> ")
        with pytest.raises(TypeError):
            f.set_date("S", "d", 45000.0)
    closed = safeini.open(path)
    closed.close()
    with pytest.raises(ValueError):
        closed.get("S", "k")


def test_a_group_writes_together_or_not_at_all(path):
    with safeini.open(path) as f:
        with f.group():
            f.set("S", "a", "1")
            f.set_int("S", "b", 2)
            assert f.keys("S") == ["a", "b"], "the group's reads see its writes"
            assert not os.path.exists(path), "nothing before the block ends"
        with pytest.raises(RuntimeError):
            with f.group():
                f.set("S", "c", "3")
                raise RuntimeError("on the way")
        assert f.keys("S") == ["a", "b"]
    with open(path, "rb") as stored:
        assert stored.read() == b"[S]\r\na=1\r\nb=2\r\n"


HOLD_BRIEFLY = """
    import sys, safeini
    with safeini.open(sys.argv[1]) as f:
        try:
            with f.lock(timeout=float(sys.argv[2])):
                print("got", flush=True)
        except safeini.Timeout as error:
            print("timeout", error.status, flush=True)
"""


def test_another_process_waits_while_python_holds_the_lock(path):
    with safeini.open(path) as f:
        with f.lock():
            waited = python(HOLD_BRIEFLY, path, "0.2")
            assert waited.communicate(timeout=60)[0] == b"timeout 7\n"
            waiting = python(HOLD_BRIEFLY, path, "60")
            with pytest.raises(subprocess.TimeoutExpired):
                waiting.communicate(timeout=1.5)
        assert waiting.communicate(timeout=60)[0] == b"got\n"


INCREMENT = """
    import sys, safeini
    with safeini.open(sys.argv[1]) as f:
        for _ in range(int(sys.argv[2])):
            with f.lock():
                f.set_int("Count", "n", f.get_int("Count", "n", 0) + 1)
"""


def test_increments_of_four_processes_under_the_lock_are_all_kept(path):
    processes = [python(INCREMENT, path, "100") for _ in range(4)]
    for process in processes:
        process.communicate(timeout=600)
        assert process.returncode == 0
    with safeini.open(path) as f:
        assert f.get_int("Count", "n") == 400


@pytest.mark.skipif(os.geteuid() != 0, reason="needs root to act as another account")
def test_a_file_this_account_may_not_read_is_denied(path):
    with safeini.open(path) as f:
        f.set("S", "k", "v")
    os.chmod(os.path.dirname(path), 0o755)
    os.chmod(path, 0o600)
    child = os.fork()
    if child == 0:
        os.setgid(65534)
        os.setuid(65534)
        with safeini.open(path) as f:
            try:
                f.get("S", "k")
                os._exit(1)
            except safeini.AccessDenied as error:
                os._exit(0 if error.status == safeini.Status.ACCESS_DENIED else 2)
    _, status = os.waitpid(child, 0)
    assert os.waitstatus_to_exitcode(status) == 0
