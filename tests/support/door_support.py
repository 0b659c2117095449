"""What the Python suites share: a runner for the test_ functions of a
script's module, which closes with the line "N passed, M failed" (an
environment variable may pick tests by a part of their names), and the
board's and the door's files as the tests write and read them."""

import os
import struct
import time
import traceback


def clear_faketime_leftovers():
    """The faketime wrapper keeps a semaphore and a shared memory segment
    named after its process in /dev/shm, and removes them when it ends; one
    killed leaves them behind, and a later wrapper that gets the same process
    number then refuses to start. Those of processes that are gone go."""
    try:
        names = os.listdir("/dev/shm")
    except OSError:
        return
    for name in names:
        if not name.startswith(("faketime_shm_", "sem.faketime_sem_")):
            continue
        try:
            pid = int(name.rsplit("_", 1)[1])
            os.kill(pid, 0)
            continue  # still running
        except ValueError:
            continue
        except ProcessLookupError:
            pass
        except PermissionError:
            continue
        try:
            os.remove(os.path.join("/dev/shm", name))
        except OSError:
            pass


def run_tests(namespace, only_variable):
    tests = [(name, f) for name, f in sorted(namespace.items()) if name.startswith("test_")]
    clear_faketime_leftovers()
    only = os.environ.get(only_variable)
    passed = failed = 0
    for name, f in tests:
        if only and only not in name:
            continue
        began = time.time()
        try:
            f()
            passed += 1
            print(f"ok   {name} ({time.time() - began:.1f} s)", flush=True)
        except Exception:
            failed += 1
            print(f"FAIL {name}", flush=True)
            traceback.print_exc()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


# --- the board's and the door's files, as the door writes and reads them ---

RECORD_LENGTH = 43
NAME_LENGTH = 35
MINUTES_USED_AT = 387  # EXITINFO.BBS
LOGIN_TIME_AT = 421
TIME_LIMIT_AT = 435


def record(name, balance, held=0, sold=0, winnings=0):
    """One 43-byte client record of KELVORIN.DAT."""
    return name.ljust(NAME_LENGTH).encode() + struct.pack("<hhhh", balance, held, sold, winnings)


def read_records(path):
    """(name, balance, held, sold, winnings) for every record of an account file."""
    with open(path, "rb") as f:
        data = f.read()
    assert len(data) % RECORD_LENGTH == 0, f"account file of {len(data)} bytes"
    return [(data[i:i + NAME_LENGTH].decode("cp437").rstrip(),) + struct.unpack_from("<hhhh", data, i + NAME_LENGTH)
            for i in range(0, len(data), RECORD_LENGTH)]


def find(directory, name):
    """The file whatever the letter case of its name, as the door finds it."""
    for entry in os.listdir(directory):
        if entry.lower() == name.lower():
            return os.path.join(directory, entry)
    return os.path.join(directory, name)


def write_dorinfo(directory, board, first, last, speed, graphics, minutes, line_end="\r\n"):
    lines = [board, "Sam", "Sysop", "COM1", speed + " BAUD,N,8,1", "0", first, last, "Here", graphics, "100",
             str(minutes), "-1"]
    with open(os.path.join(directory, "DORINFO1.DEF"), "wb") as f:
        f.write((line_end.join(lines) + line_end).encode())


def write_exitinfo(directory, time_limit, login):
    exitinfo = bytearray(453)
    struct.pack_into("<h", exitinfo, TIME_LIMIT_AT, time_limit)
    exitinfo[LOGIN_TIME_AT:LOGIN_TIME_AT + 5] = login.encode()
    with open(os.path.join(directory, "EXITINFO.BBS"), "wb") as f:
        f.write(exitinfo)


def door_env(**extra):
    """This process's environment without any KELVORIN_ setting, plus `extra`."""
    e = {k: v for k, v in os.environ.items() if not k.startswith("KELVORIN_")}
    e.update(extra)
    return e
