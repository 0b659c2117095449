#!/usr/bin/env python3
"""The door's speed and memory, each figure beside a reference measured in
the same run: a pass over the bank against reading and writing the file, the
first banner byte against starting /bin/true, a list sent non-stop against
cat of the same bytes, and so on. Prints one row per figure with its goal and
whether it meets it; with --check, exits 1 when a row does not (or could not
be measured here).
Usage: bench/ratios.py [--check] path/to/kelvorin path/to/kelvorin_bench"""

import json
import multiprocessing
import os
import re
import select
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

CHECK = "--check" in sys.argv[1:]
ARGS = [a for a in sys.argv[1:] if a != "--check"]
EXE = os.path.abspath(ARGS[0] if ARGS else "build/cmake/kelvorin")
STORE_BENCH = os.path.abspath(ARGS[1] if len(ARGS) > 1 else "build/cmake/kelvorin_bench")
ROWS = []
# The casino and the lottery open, a ticket a minute, a lottery that the
# runs never fill.
SWITCHES = ["/G20", "/L30000", "/T1"]


class Goal:
    """What a row must show: `text` as printed, `met` the test of its figure
    (the ratio where the row has a reference, else the figure itself)."""

    def __init__(self, text, met):
        self.text, self.met = text, met


def under(limit, unit=""):
    return Goal(f"under {limit}{unit}", lambda value: value < limit)


def at_most(limit, unit=""):
    return Goal(f"{limit}{unit} at most", lambda value: value <= limit)


def at_least(limit):
    return Goal(f"{limit} or better", lambda value: value >= limit)


def row(what, measured, reference, ratio, goal, value=None):
    """One figure: `ratio` (a number, or None where the row has no reference
    to divide by) or else `value` is what `goal` is checked against; neither
    is a figure that could not be measured here, which meets no goal."""
    checked = ratio if ratio is not None else value
    met = checked is not None and goal.met(checked)
    ROWS.append((what, met))
    ratio_text = "-" if ratio is None else f"{ratio:.2f}"
    print(f"{what:<52} {measured:>13} {reference:>24} {ratio_text:>6}  {goal.text:<18} {'yes' if met else 'NO'}",
          flush=True)


def not_measured(what, why, goal):
    row(what, why, "-", None, goal)


def record(name, balance):
    return name.ljust(35).encode() + struct.pack("<hhhh", balance, 0, 0, 0)


def board(root, clients=0):
    node = os.path.join(root, "nodes", "node1")
    work = os.path.join(root, "work")
    os.makedirs(node)
    os.makedirs(work)
    lines = ["BENCH BOARD", "Sam", "Sysop", "COM1", "38400 BAUD,N,8,1", "0", "JOHN", "SMITH",
             "Here", "1", "100", "600", "-1"]
    with open(os.path.join(node, "DORINFO1.DEF"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode())
    exitinfo = bytearray(453)
    struct.pack_into("<h", exitinfo, 435, 600)
    exitinfo[421:426] = time.strftime("%H:%M").encode()
    with open(os.path.join(node, "EXITINFO.BBS"), "wb") as f:
        f.write(exitinfo)
    # Spelled as the door spells it when it makes the file.
    with open(os.path.join(work, "Kelvorin.DAT"), "wb") as f:
        f.write(record("JOHN SMITH", 100) + b"".join(record(f"CLIENT {i}", i % 100) for i in range(clients)))
    return node, work


def start(node, work):
    ours, theirs = socket.socketpair()
    env = {k: v for k, v in os.environ.items() if not k.startswith("KELVORIN_")}
    env["KELVORIN_COM1"] = "stdio"
    began = time.perf_counter()
    proc = subprocess.Popen([EXE, node, *SWITCHES], cwd=work, stdin=theirs, stdout=theirs, stderr=subprocess.DEVNULL,
                            env=env)
    theirs.close()
    return proc, ours, began


def read_until(sock, marker, timeout=30):
    data = b""
    sock.settimeout(timeout)
    while marker not in data:
        chunk = sock.recv(65536)
        if not chunk:
            break
        data += chunk
    return data


def to_the_menu(sock):
    """Past the banner's prompt to the menu's."""
    read_until(sock, b"Continue: ")
    sock.sendall(b"\r")
    read_until(sock, b"Transaction: ")


def first_byte(node, work, runs=30):
    times = []
    for _ in range(runs):
        proc, sock, began = start(node, work)
        sock.recv(1)
        times.append(time.perf_counter() - began)
        proc.kill()
        proc.wait()
        sock.close()
    return statistics.median(times)


def trivial_process(runs=30):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        subprocess.run(["/bin/true"])
        times.append(time.perf_counter() - t)
    return statistics.median(times)


def start_up(root):
    node, work = board(os.path.join(root, "plain"))
    crowded_node, crowded_work = board(os.path.join(root, "crowded"))
    beside = os.path.dirname(crowded_node)
    for i in range(100_000):
        open(os.path.join(beside, f"entry{i}"), "wb").close()
    # In turns, so that a machine that speeds up or slows down meanwhile
    # weighs on each the same.
    trivials, plains, crowdeds = [], [], []
    for _ in range(10):
        trivials.append(trivial_process(3))
        plains.append(first_byte(node, work, 3))
        crowdeds.append(first_byte(crowded_node, crowded_work, 3))
    trivial, plain, crowded = (statistics.median(x) for x in (trivials, plains, crowdeds))
    row("spawn to the first banner byte", f"{plain * 1000:.2f} ms", f"{trivial * 1000:.2f} ms /bin/true",
        plain / trivial, under(1.5))
    row("start-up, 100k entries beside the node", f"{crowded * 1000:.2f} ms", f"{plain * 1000:.2f} ms none",
        crowded / plain, under(1.2))
    return node, work


def process_figures(pid):
    """The CPU seconds a process has had, to the nanosecond (the scheduler's
    own count: the clock ticks of /proc/PID/stat resolve 1% in a second),
    and its wake-ups."""
    with open(f"/proc/{pid}/schedstat") as f:
        cpu = int(f.read().split()[0]) / 1e9
    switches = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                switches += int(line.split()[1])
    return cpu, switches


def idle_at_the_menu(node, work, seconds=5):
    proc, sock, _ = start(node, work)
    to_the_menu(sock)
    time.sleep(0.5)
    cpu0, wakes0 = process_figures(proc.pid)
    time.sleep(seconds)
    cpu1, wakes1 = process_figures(proc.pid)
    proc.kill()
    proc.wait()
    wakes = (wakes1 - wakes0) / seconds
    cpu = (cpu1 - cpu0) / seconds * 100
    row("idle at the menu, no screen: wake-ups", f"{wakes:.1f}/s", "-", None, at_most(2, "/s"), wakes)
    row("idle at the menu, no screen: CPU", f"{cpu:.4f}%", "-", None, under(0.05, "%"), cpu)
    return wakes


def door_on_a_terminal(node, work, slave, prefix=(), **settings):
    """The door (behind `prefix`, a tracer) with the sysop's screen on the
    terminal `slave` (closed here) and its caller on a socket: the door, the
    caller's end and the line's descriptor in the door."""
    ours, theirs = socket.socketpair()
    env = {k: v for k, v in os.environ.items() if not k.startswith("KELVORIN_")}
    env.update(KELVORIN_COM1=f"fd:{theirs.fileno()}", TERM="xterm", **settings)
    proc = subprocess.Popen([*prefix, EXE, node, *SWITCHES], cwd=work, stdin=slave, stdout=slave, stderr=subprocess.DEVNULL,
                            env=env, pass_fds=(theirs.fileno(),))
    os.close(slave)
    line = theirs.fileno()
    theirs.close()
    return proc, ours, line


def start_with_the_screen(node, work):
    """The door on a terminal drained as it is drawn: the door, the caller's
    end, the terminal's end and the count of bytes drawn so far (one item)."""
    import pty
    import threading
    master, slave = pty.openpty()
    proc, ours, _ = door_on_a_terminal(node, work, slave)
    drawn = [0]

    def drain():
        try:
            while chunk := os.read(master, 65536):
                drawn[0] += len(chunk)
        except OSError:
            pass

    threading.Thread(target=drain, daemon=True).start()
    return proc, ours, master, drawn


# Reads a terminal's end until the door is gone, then prints how many bytes
# it read: a process of its own, so that the screen's drawing takes no turn
# from the thread that times the echoes.
DRAINER = """import os
n = 0
try:
    while chunk := os.read(0, 65536):
        n += len(chunk)
except OSError:
    pass
print(n)"""


def start_on_a_drained_terminal(node, work, prefix=(), **settings):
    """As door_on_a_terminal, on a terminal that DRAINER reads: the door, the
    caller's end, the line's descriptor in the door and the drainer."""
    import pty
    master, slave = pty.openpty()
    drainer = subprocess.Popen([sys.executable, "-c", DRAINER], stdin=master, stdout=subprocess.PIPE, text=True)
    os.close(master)
    return (*door_on_a_terminal(node, work, slave, prefix, **settings), drainer)


def assert_the_screen_was_drawn(drainer):
    """Once the door is gone."""
    assert int(drainer.communicate()[0]) > 0, "the screen was not shown"


def idle_with_the_screen(node, work, headless_wakes, seconds=5):
    """The same wait with the sysop's screen shown on a terminal: the wake-ups
    should be the headless ones, and only what changed is drawn."""
    proc, ours, master, drawn = start_with_the_screen(node, work)
    to_the_menu(ours)
    time.sleep(0.5)
    cpu0, wakes0 = process_figures(proc.pid)
    bytes0 = drawn[0]
    assert bytes0 > 0, "the screen was not shown"
    time.sleep(seconds)
    cpu1, wakes1 = process_figures(proc.pid)
    bytes1 = drawn[0]
    proc.kill()
    proc.wait()
    os.close(master)
    wakes = (wakes1 - wakes0) / seconds
    cpu = (cpu1 - cpu0) / seconds * 100
    drawn_per_second = (bytes1 - bytes0) / seconds
    # As many as without the screen, give or take the one a second the
    # status bar's clock may cost.
    row("idle at the menu, screen shown: wake-ups", f"{wakes:.1f}/s", f"{headless_wakes:.1f}/s headless", None,
        Goal("headless + 1/s at most", lambda value: value <= headless_wakes + 1), wakes)
    row("idle at the menu, screen shown: CPU", f"{cpu:.4f}%", "-", None, under(0.05, "%"), cpu)
    # Only what changes: the status bar's clock, a few dozen bytes a second.
    row("idle at the menu, screen shown: bytes drawn", f"{drawn_per_second:.0f}/s", "-", None, at_most(100, " B/s"),
        drawn_per_second)


def start_traced(node, work, trace, calls, **settings):
    """The door under strace, tracing `calls` into `trace`, its caller on a
    socket as its standard input and output."""
    ours, theirs = socket.socketpair()
    env = {k: v for k, v in os.environ.items() if not k.startswith("KELVORIN_")}
    env.update(KELVORIN_COM1="stdio", **settings)
    proc = subprocess.Popen(["strace", "-s", "96", "-e", f"trace={calls}", "-o", trace, EXE, node, *SWITCHES], cwd=work, stdin=theirs,
                            stdout=theirs, stderr=subprocess.DEVNULL, env=env)
    theirs.close()
    return proc, ours


def writes_per_menu(node, work):
    if not shutil.which("strace"):
        not_measured("menu redraw: write() calls", "no strace", at_most(3))
        return
    trace = os.path.join(os.path.dirname(work), "trace")
    proc, ours = start_traced(node, work, trace, "write,sendto")
    to_the_menu(ours)
    time.sleep(0.3)
    with open(trace) as f:
        before = sum(1 for line in f if line.startswith(("write(1", "sendto(1")))
    ours.sendall(b"DX\r")  # a deposit screen asked and left: the menu is drawn again
    read_until(ours, b"Transaction: ")
    time.sleep(0.3)
    with open(trace) as f:
        during = [line for line in f if line.startswith(("write(1", "sendto(1"))][before:]
    proc.kill()
    proc.wait()
    # The writes after the deposit screen's (the choice's echo and the screen
    # come first) are the menu's.
    screens = [i for i, line in enumerate(during) if "Deposit\\r\\n" in line]
    menu = len(during) - 1 - screens[-1] if screens else -1
    row("menu redraw: write() calls", str(menu), "1 (constant: a screen)", None, at_most(3), menu)


def traced_call(node, work, before, during, name, synced=False, after=0.3):
    """The door's system calls (clock reads aside: the vDSO answers them),
    the whole call, with `during` typed a key at a time after `before`;
    with syncing off unless `synced`, as a sysop runs it."""
    trace = os.path.join(os.path.dirname(work), f"trace.{name}")
    settings = {} if synced else {"KELVORIN_SYNC": "off"}
    proc, ours = start_traced(node, work, trace, "!clock_gettime", **settings)
    return typed_and_traced(proc, ours, trace, before, during, after)


def traced_call_with_the_screen(node, work, before, during, name):
    """As traced_call, with the sysop's screen shown on a terminal: the
    trace's lines and the line's descriptor in the door."""
    trace = os.path.join(os.path.dirname(work), f"trace.{name}")
    proc, ours, line, drainer = start_on_a_drained_terminal(
        node, work, ("strace", "-e", "trace=!clock_gettime", "-o", trace), KELVORIN_SYNC="off")
    lines = typed_and_traced(proc, ours, trace, before, during)
    assert_the_screen_was_drawn(drainer)
    return lines, line


def traced_call_on_a_pty(node, work, before, during, name):
    """As traced_call, the caller on a pseudo-terminal that is the door's
    standard input and output, as Synchronet's, WWIV's or ENiGMA's."""
    trace = os.path.join(os.path.dirname(work), f"trace.{name}")
    line = PtyLine()
    env = {k: v for k, v in os.environ.items() if not k.startswith("KELVORIN_")}
    env.update(KELVORIN_COM1="stdio", KELVORIN_SYNC="off")
    proc = line.start(["strace", "-e", "trace=!clock_gettime", "-o", trace, EXE, node, *SWITCHES], cwd=work, env=env)
    return typed_and_traced(proc, line, trace, before, during)


def typed_and_traced(proc, ours, trace, before, during, after=0.3):
    to_the_menu(ours)
    for keys in before:
        ours.sendall(keys)
        time.sleep(1.5)  # past the door's pause after a menu choice
    for key in during:
        ours.sendall(bytes([key]))
        time.sleep(0.05)
    time.sleep(after)  # for what the last key does
    ours.close()  # a hang-up ends the call
    proc.wait()
    with open(trace) as f:
        return f.readlines()


def between(lines, first, last, nth=1):
    """The lines from the nth that holds `first` to the next that holds `last`
    (or any of them, for a tuple)."""
    lasts = last if isinstance(last, tuple) else (last,)
    start = [i for i, line in enumerate(lines) if first in line][nth - 1]
    end = next(i for i in range(start, len(lines)) if any(text in lines[i] for text in lasts))
    return lines[start:end + 1]


def system_calls(node, work):
    """System calls an echoed key costs (cat: a read and a write), and a
    deposit of the real door from the read of its "Y" to the write of its
    "Done!"."""
    if not shutil.which("strace"):
        for what in ("echoed key: system calls", "echoed key, pseudo-terminal: system calls",
                     "echoed key, screen shown: system calls", "deposit in the real door: system calls"):
            not_measured(what, "no strace", at_most(3))
        return
    keys = b"ABCDEFGHIJ"
    lines = traced_call(node, work, [b"L"], keys, "keys")
    # From the wait before the first key to the echo of the last.
    per_key = (len(between(lines, 'recvfrom(0, "A"', 'sendto(1, "J"')) + 1) / len(keys)
    row("echoed key: system calls", f"{per_key:.1f}", "2 (constant: cat)", None, at_most(3), per_key)
    lines = traced_call_on_a_pty(node, work, [b"L"], keys, "keys-pty")
    per_key = (len(between(lines, 'read(0, "A"', '"J", 1)')) + 1) / len(keys)
    row("echoed key, pseudo-terminal: system calls", f"{per_key:.1f}", "2 (constant: cat)", None, at_most(3), per_key)
    # With the sysop's screen, the echo's own calls and the screen's writes
    # behind it.
    lines, line = traced_call_with_the_screen(node, work, [b"L"], keys, "keys-shown")
    typed = between(lines, f'recvfrom({line}, "A"', f'sendto({line}, "J"')
    screen = sum(1 for call in typed if call.startswith("write(1,"))
    per_key = (len(typed) + 1 - screen) / len(keys)
    row("echoed key, screen shown: system calls", f"{per_key:.1f}", "2 (constant: cat)", None, at_most(3), per_key)
    row("echoed key, screen shown: the screen's writes", f"{screen / len(keys):.1f}", "-", None, at_most(1),
        screen / len(keys))
    # The call's third deposit, as every one in a bank that has run a while:
    # the first opens the bank's files for the call, and in this new bank
    # makes its journal and history, which the second opens for keeps.
    keys = [b"D", b"1\r", b"Y", b"D", b"1\r", b"Y", b"D", b"1\r"]
    unsynced = len(between(traced_call(node, work, keys, b"Y", "deposit"), 'recvfrom(0, "Y"', "Done!", nth=3)) - 2
    row("deposit in the real door, syncing off: system calls", str(unsynced), "-", None, at_most(30), unsynced)
    synced = len(between(traced_call(node, work, keys, b"Y", "deposit-synced", synced=True), 'recvfrom(0, "Y"',
                         "Done!", nth=3)) - 2
    row("deposit in the real door, as run: system calls", str(synced), f"{unsynced} syncing off", None,
        at_most(unsynced + 6), synced)


# The keys of each kind of transaction up to its confirmation, on a board
# whose bank holds CLIENT 0 to lend to; what the door says once it is made;
# the most syncs it may take.
TRANSACTIONS = (("deposit", [b"D", b"1\r"], "Done!", 2), ("withdrawal", [b"W", b"1\r"], "Done!", 2),
                ("lend", [b"L", b"client 0\r", b"1\r"], "Done!", 1), ("ticket purchase", [b"B"], "Done!", 1),
                ("stake", [b"G", b"1\r"], ("WON!", "BAD!"), 1))


def syncs_of_each_transaction(root):
    """The syncs each kind of transaction makes with the default setting,
    from the read of the key that confirms it to what it says once made: the
    call's second commit, the bank's files open and made."""
    node, work = board(os.path.join(root, "syncs"), clients=3)
    for name, keys, made, most in TRANSACTIONS:
        if not shutil.which("strace"):
            not_measured(f"{name}, as run: syncs", "no strace", at_most(most))
            continue
        # A ticket first: the call's first commit opens the bank's files.
        # The die rolls for 50 to 100 steps of 100 looks at the keyboard
        # 300 us apart: 3 s, and under strace longer.
        after = 8 if name == "stake" else 4
        lines = traced_call(node, work, [b"B", b"y"] + keys, b"y", f"syncs-{name}", synced=True, after=after)
        try:
            calls = between(lines, 'recvfrom(0, "y"', made, nth=2)
        except (IndexError, StopIteration):
            not_measured(f"{name}, as run: syncs", "not made", at_most(most))
            continue
        syncs = sum(1 for call in calls if call.startswith(("fsync(", "fdatasync(", "sync_file_range(", "syncfs(")))
        row(f"{name}, as run: syncs", str(syncs), "-", None, at_most(most), syncs)


def client_list(root, clients=10_000):
    node, work = board(os.path.join(root, "list"), clients)
    proc, sock, _ = start(node, work)
    to_the_menu(sock)
    sock.sendall(b"SX")
    # The menu's one-second pause after "Show Clients" is not the list's.
    start_of_list = read_until(sock, b"The Bank of")
    began = time.perf_counter()
    data = b"The Bank of" + start_of_list.split(b"The Bank of", 1)[1] + read_until(sock, b"Continue: ")
    door = time.perf_counter() - began
    proc.kill()
    proc.wait()
    path = os.path.join(root, "list", "bytes")
    with open(path, "wb") as f:
        f.write(data)
    ours, theirs = socket.socketpair()
    began = time.perf_counter()
    cat = subprocess.Popen(["cat", path], stdout=theirs)
    theirs.close()
    read_until(ours, b"Continue: ")
    cat.wait()
    reference = time.perf_counter() - began
    row(f"client list, {clients // 1000}k clients, non-stop", f"{door * 1000:.1f} ms",
        f"{reference * 1000:.1f} ms cat", door / reference, under(5))


PASSES = ("TicketPurchase", "LotteryDraw", "ClientListFirstPass")
SIZES = (1_000, 10_000, 100_000, 1_000_000)


def store_passes():
    """Each pass timed in turns with reading the file into a kept buffer
    through a descriptor kept open, and writing it back for a pass that
    writes, within one benchmark, with syncing off."""
    out = subprocess.run([STORE_BENCH, "--benchmark_format=json", "--benchmark_min_time=0.2",
                          f"--benchmark_filter=^({'|'.join(PASSES + ('PassCallsAlone',))})/"],
                         capture_output=True, text=True, check=True).stdout
    found = {b["name"]: b for b in json.loads(out)["benchmarks"]}
    for name in PASSES:
        reference = "read" if name == "ClientListFirstPass" else "read+write"
        for clients in SIZES:
            b = found[f"{name}/{clients}"]
            row(f"{name}, {clients:,} clients", f"{b['door_ms']:.4f} ms", f"{b['reference_ms']:.4f} ms {reference}",
                b["ratio"], under(1.5))
    # The floor of a pass on a small bank: the system calls it makes, alone,
    # beside the same reference; what the pass takes beyond it is the
    # door's own work.
    for name, kind, reference in (("purchase", 0, "read+write"), ("client list", 2, "read")):
        b = found[f"PassCallsAlone/{kind}/1000"]
        row(f"the {name}'s system calls alone, 1,000 clients", f"{b['door_ms']:.4f} ms",
            f"{b['reference_ms']:.4f} ms {reference}", b["ratio"], under(1.5))


class SqliteDurableCommit:
    """SQLite's durable commit (WAL, synchronous FULL) of one changed 43-byte
    row in a table of 1,000, on the file system of `directory`. One database
    for every round, so that its checkpoints (every 1,000 pages of WAL) fall
    in the rounds as the door's fall in the door's."""

    def __init__(self, directory):
        import sqlite3
        self.path = os.path.join(directory, "reference.db")
        self.db = sqlite3.connect(self.path, isolation_level=None)
        self.db.execute("PRAGMA journal_mode=WAL")
        self.db.execute("PRAGMA synchronous=FULL")
        self.db.execute("CREATE TABLE IF NOT EXISTS accounts (n INTEGER PRIMARY KEY, record BLOB)")
        self.db.execute("DELETE FROM accounts")
        self.db.executemany("INSERT INTO accounts VALUES (?, ?)",
                            ((i, record(f"CLIENT {i}", i % 100)) for i in range(1000)))
        self.made = 0

    def seconds(self, commits):
        """The time of `commits` more commits."""
        began = time.perf_counter()
        for _ in range(commits):
            i = self.made
            self.made += 1
            # A new balance: SQLite writes nothing for a row set to what it holds.
            n = i % 1000
            self.db.execute("BEGIN")
            self.db.execute("UPDATE accounts SET record = ? WHERE n = ?",
                            (record(f"CLIENT {n}", (n + 1 + i // 1000) % 100), n))
            self.db.execute("COMMIT")
        return time.perf_counter() - began

    def close(self):
        self.db.close()
        for suffix in ("", "-wal", "-shm"):
            if os.path.exists(self.path + suffix):
                os.remove(self.path + suffix)


def durable_commit(rounds=6):
    """A durable ticket purchase on a 1,000-client bank (every step synced,
    as the door runs by default) beside SQLite's durable commit of one row,
    both in the temporary directory's file system, in turns: a disk whose
    syncs slow down or speed up meanwhile weighs on each the same. Each is
    the mean over all its rounds, checkpoints included."""
    reference = SqliteDurableCommit(tempfile.gettempdir())
    sqlite_seconds, sqlite_commits = 0.0, 0
    door_ms, door_commits, syncs = 0.0, 0, 0.0
    try:
        for _ in range(rounds):
            sqlite_seconds += reference.seconds(500)
            sqlite_commits += 500
            out = subprocess.run([STORE_BENCH, "--benchmark_format=json", "--benchmark_filter=^DurablePurchase/",
                                  "--benchmark_min_time=0.15"], capture_output=True, text=True, check=True).stdout
            b = json.loads(out)["benchmarks"][0]
            door_ms += b["real_time"] * b["iterations"]
            door_commits += b["iterations"]
            syncs += b["syncs_per_commit"] * b["iterations"]
    finally:
        reference.close()
    door = door_ms / door_commits
    sqlite = sqlite_seconds / sqlite_commits * 1000
    row("durable purchase in process, 1,000 clients", f"{door:.3f} ms", f"{sqlite:.3f} ms SQLite", door / sqlite,
        under(1.2))
    row("durable purchase in process: syncs per commit", f"{syncs / door_commits:.1f}", "-", None, at_most(2),
        syncs / door_commits)


# SQLite's durable commit (see SqliteDurableCommit) behind a socket: a
# process that, for each byte it reads, commits a changed row and answers
# "Done!", as the door answers its caller.
SQLITE_SERVER = """import os, sqlite3, struct, sys
def record(name, balance):
    return name.ljust(35).encode() + struct.pack("<hhhh", balance, 0, 0, 0)
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute("PRAGMA journal_mode=WAL")
db.execute("PRAGMA synchronous=FULL")
db.execute("CREATE TABLE accounts (n INTEGER PRIMARY KEY, record BLOB)")
db.executemany("INSERT INTO accounts VALUES (?, ?)", ((i, record(f"CLIENT {i}", i % 100)) for i in range(1000)))
os.write(1, b"ready")
made = 0
while os.read(0, 1):
    n = made % 1000
    db.execute("BEGIN")
    db.execute("UPDATE accounts SET record = ? WHERE n = ?", (record(f"CLIENT {n}", (n + 1 + made // 1000) % 100), n))
    db.execute("COMMIT")
    made += 1
    os.write(1, b"Done!")
"""


def timed_confirmation(sock, keys, prompt=b"(y/N)? "):
    """The keys of a transaction up to its question, then the seconds from
    the "y" that confirms it to its "Done!", and the menu again."""
    for key in keys:
        sock.sendall(key)
        read_until(sock, b"=> " if key != keys[-1] else prompt)
    began = time.perf_counter()
    sock.sendall(b"y")
    read_until(sock, b"Done!")
    took = time.perf_counter() - began
    read_until(sock, b"Transaction: ")
    return took


def durable_as_a_caller_meets_it(root, rounds=40):
    """A durable deposit and a durable ticket purchase in the real door on a
    1,000-client bank, as its caller meets them (from the "y" that confirms
    to "Done!", syncing as the door does by default), in turns with
    SQLite's durable commit of one row behind a socket of its own, which
    pays the same line and wake-up; on the same file system."""
    node, work = board(os.path.join(root, "durable"), clients=1000)
    proc, sock, _ = start(node, work)
    to_the_menu(sock)
    ours, theirs = socket.socketpair()
    database = os.path.join(root, "durable", "reference.db")
    server = subprocess.Popen([sys.executable, "-c", SQLITE_SERVER, database], stdin=theirs, stdout=theirs)
    theirs.close()
    read_until(ours, b"ready")
    times = {"deposit": [], "purchase": [], "sqlite": []}

    def sqlite_commit():
        began = time.perf_counter()
        ours.sendall(b"c")
        read_until(ours, b"Done!")
        times["sqlite"].append(time.perf_counter() - began)

    # Each of SQLite's commits comes right after a transaction of the door,
    # whose "Done!" the door follows with its second's pause: the disk has
    # been idle as long before it as before the door's next commit. (Here a
    # sync after a second's idle takes 0.4-0.5 ms, one right behind another
    # 0.1 ms: two commits of SQLite in a row would give it one of each.)
    for _ in range(rounds):
        times["deposit"].append(timed_confirmation(sock, [b"D", b"1\r"]))
        sqlite_commit()
        times["purchase"].append(timed_confirmation(sock, [b"B"]))
        sqlite_commit()
    proc.kill()
    proc.wait()
    ours.close()
    server.wait()
    sqlite = statistics.median(times["sqlite"])
    for name in ("deposit", "purchase"):
        door = statistics.median(times[name])
        row(f"durable {name} as a caller meets it, 1,000 clients", f"{door * 1000:.3f} ms",
            f"{sqlite * 1000:.3f} ms SQLite, socket", door / sqlite, at_most(1.5))


def strace_count(filter_):
    """The system calls of the store bench run with `filter_`, by strace's
    count (clock reads aside: the vDSO answers them)."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".strace") as summary:
        subprocess.run(["strace", "-f", "-c", "-o", summary.name, STORE_BENCH, f"--benchmark_filter={filter_}"],
                       capture_output=True, text=True, check=True)
        total = next(line for line in summary.read().splitlines() if line.rstrip().endswith("total"))
        return int(total.split()[3])  # % time, seconds, usecs/call, calls


def transaction_system_calls():
    """System calls a transaction makes in process, on a 1,000-client bank
    with syncing off: a run of 300 less a run of 100, over 200."""
    # The reference is constant: a read and a write on a descriptor kept
    # open, a read alone for the list. The limits are the counts of the
    # lock, the journal, the records, the log and the history, and the
    # watch's two looks.
    kinds = (("ticket purchase", 0, "2 r+w", 10), ("purchase that draws", 1, "2 r+w", 12),
             ("client list's first pass", 2, "1 read", 12))
    for name, kind, reference, limit in kinds:
        if not shutil.which("strace"):
            not_measured(f"{name}: system calls", "no strace", at_most(limit))
            continue
        short = strace_count(f"^Transactions/short/{kind}/")
        long_ = strace_count(f"^Transactions/long/{kind}/")
        calls = (long_ - short) / 200
        row(f"{name}: system calls", f"{calls:.1f}", f"{reference} (constant)", None, at_most(limit), calls)


def peak_memory():
    """Each pass's own peak memory (see PassPeak in store_bench.cpp) at every
    size, each in a process of its own, beside the file's length."""
    for kind, name in enumerate(PASSES):
        for clients in SIZES:
            out = subprocess.run([STORE_BENCH, "--benchmark_format=json", f"--benchmark_filter=^PassPeak/{kind}/{clients}/"],
                                 capture_output=True, text=True, check=True).stdout
            b = json.loads(out)["benchmarks"][0]
            peak, size = b["peak_bytes"], b["file_bytes"]
            row(f"peak memory, {name}, {clients:,} clients", f"{peak / 2**20:.2f} MiB", f"{size / 2**20:.2f} MiB file",
                peak / size, at_most(1.2))


def echo_latency(sock):
    """A digit to its echo, then the digit taken back."""
    t = time.perf_counter()
    sock.sendall(b"1")
    read_until(sock, b"1")
    latency = time.perf_counter() - t
    sock.sendall(b"\x08")
    read_until(sock, b"\x08")
    return latency


def into_the_amount_field(sock):
    to_the_menu(sock)
    sock.sendall(b"D")
    read_until(sock, b"[70D")  # the field is drawn and the cursor moved back


class PtyLine:
    """The caller's end of a pseudo-terminal line, as a socket's methods
    read_until and echo_latency use: the other end is the program's
    standard input and output, in raw mode as a door's serial line is."""

    def __init__(self):
        import pty
        import tty
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)

    def sendall(self, data):
        os.write(self.master, data)

    def recv(self, size):
        return os.read(self.master, size)

    def settimeout(self, _):
        pass

    def close(self):
        """The caller hangs up."""
        os.close(self.master)

    def start(self, command, **kwargs):
        proc = subprocess.Popen(command, stdin=self.slave, stdout=self.slave, stderr=subprocess.DEVNULL,
                                start_new_session=True, **kwargs)
        os.close(self.slave)
        return proc


def door_on_a_pty(node, work):
    line = PtyLine()
    env = {k: v for k, v in os.environ.items() if not k.startswith("KELVORIN_")}
    env["KELVORIN_COM1"] = "stdio"
    return line.start([EXE, node, *SWITCHES], cwd=work, env=env), line


def key_to_echo(node, work, screen_node, screen_work, keys=1000):
    """A digit typed into the amount field, to its echo, in a door without a
    screen and in one with the sysop's screen on a terminal; cat on the same
    kind of line is the reference, an echo that does nothing else. Key by
    key in turns, so that a machine that speeds up or slows down meanwhile
    weighs on each the same. Every process of the row runs on the same two
    processors: where the scheduler put each echoer, and how deep the
    processor it woke on slept, moved a median by a tenth from one run to
    the next, the door's and cat's alike. A thousand keys: with 300 the
    pseudo-terminal's median still moved by a twentieth from run to run."""
    everywhere = os.sched_getaffinity(0)
    os.sched_setaffinity(0, set(sorted(everywhere)[-2:]))  # the processes started here inherit it
    try:
        echo_latencies(node, work, screen_node, screen_work, keys)
    finally:
        os.sched_setaffinity(0, everywhere)


def echo_latencies(node, work, screen_node, screen_work, keys):
    headless, headless_caller, _ = start(node, work)
    shown, shown_caller, _, drainer = start_on_a_drained_terminal(screen_node, screen_work)
    on_a_pty, pty_caller = door_on_a_pty(node, work)
    ours, theirs = socket.socketpair()
    cat = subprocess.Popen(["cat"], stdin=theirs, stdout=theirs)
    theirs.close()
    cat_line = PtyLine()
    cat_on_a_pty = cat_line.start(["cat"])
    into_the_amount_field(headless_caller)
    into_the_amount_field(shown_caller)
    into_the_amount_field(pty_caller)
    echoers = {"headless": headless_caller, "shown": shown_caller, "cat": ours, "pty": pty_caller,
               "cat on a pty": cat_line}
    latencies = {name: [] for name in echoers}
    for _ in range(keys):
        for name, sock in echoers.items():
            latencies[name].append(echo_latency(sock))
            time.sleep(0.001)  # the screen drawn behind the echo, before the next is timed
    for proc in (headless, shown, on_a_pty, cat_on_a_pty):
        proc.kill()
        proc.wait()
    assert_the_screen_was_drawn(drainer)
    ours.close()
    cat.wait()
    os.close(cat_line.master)
    os.close(pty_caller.master)
    door, screen, reference, pty_door, pty_cat = (
        statistics.median(latencies[name]) for name in ("headless", "shown", "cat", "pty", "cat on a pty"))
    row("key to echo, socket", f"{door * 1000:.3f} ms", f"{reference * 1000:.3f} ms cat", door / reference,
        at_most(1.1))
    row("key to echo, socket, screen shown", f"{screen * 1000:.3f} ms", f"{reference * 1000:.3f} ms cat",
        screen / reference, at_most(1.1))
    row("key to echo, pseudo-terminal", f"{pty_door * 1000:.3f} ms", f"{pty_cat * 1000:.3f} ms cat, pty",
        pty_door / pty_cat, at_most(1.1))


def eight_nodes(root):
    """The stress test's calls (faketime at 50 times the speed, so that the
    door's waits do not hide the work): each node alone, one after another on
    a bank that holds every caller, then all eight at once on another, each
    node's time alone against its time among the others. The log viewer is left out of the calls: the log
    it pages through grows with the number of nodes, and with it the work.
    Then the eight again, each door traced (see lock_tracer), for the share
    of their time spent waiting for a lock."""
    if not shutil.which("faketime"):
        not_measured("eight nodes against one", "no faketime", at_least(0.9))
        return
    sys.argv = [sys.argv[0], EXE]
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "stress"))
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
    import nodes_test
    nodes_test.CALLS = 1
    nodes_test.OPERATIONS = nodes_test.OPERATIONS.replace("T", "")

    commits = timed_commits(nodes_test)

    def run(nodes, exe=EXE, bank=None):
        # Each node's caller in a process of its own, as a board's callers
        # are: in one interpreter, its lock would hold seven callers while
        # the eighth reads its page (a 100,000-client list is 5,000 pages).
        own = bank is None
        bank = bank or nodes_test.Bank()
        context = multiprocessing.get_context("fork")
        results = context.Queue()

        def timed(n):
            errors = []
            commits.clear()
            began = time.perf_counter()
            try:
                nodes_test.node_calls(exe, bank, n, errors)
            except Exception as error:  # said by the parent, which waits for every caller
                errors.append(repr(error))
            results.put((n, time.perf_counter() - began, list(commits), errors))

        callers = [context.Process(target=timed, args=(n,)) for n in nodes]
        for caller in callers:
            caller.start()
        found = [results.get() for _ in callers]
        for caller in callers:
            caller.join()
        if own:
            bank.close()
        errors = [error for _, _, _, theirs in found for error in theirs]
        assert not errors, errors
        for _, _, timed_commits_of_one, _ in found:
            commits.extend(timed_commits_of_one)
        return {n: seconds for n, seconds, _, _ in found}

    def alone_and_together(label, percentiles=False):
        # Alone, the eight calls one after another on one bank: the same
        # work as the eight at once (a checkpoint every 64 commits of the
        # bank, the day's first call's copy of it once), where eight new
        # banks of 50 commits each would never reach a checkpoint.
        alone = {}
        commits.clear()
        in_turn = nodes_test.Bank()
        for n in range(1, 9):
            alone.update(run([n], bank=in_turn))
        in_turn.close()
        alone_commits = list(commits)
        commits.clear()
        together = run(range(1, 9))
        ratio = statistics.mean(alone[n] / together[n] for n in alone)
        row(f"eight nodes{label}: each node alone / among eight", f"{statistics.mean(together.values()):.2f} s",
            f"{statistics.mean(alone.values()):.2f} s alone", ratio, at_least(0.9))
        if percentiles and alone_commits and commits:
            for share in (0.5, 0.9):
                among, by_itself = percentile(commits, share), percentile(alone_commits, share)
                row(f"eight nodes{label}: a commit's {share * 100:.0f}th percentile", f"{among * 1000:.2f} ms",
                    f"{by_itself * 1000:.2f} ms alone", among / by_itself,
                    at_most(3))

    alone_and_together("")
    bystanders = nodes_test.BYSTANDERS
    nodes_test.BYSTANDERS = 100_000
    try:
        alone_and_together(", 100k clients", percentiles=True)
    finally:
        nodes_test.BYSTANDERS = bystanders
    # In real time too: faketime makes the door's waits, and so its looks at
    # the line, fifty times as frequent. Fewer transactions a call, as each
    # then takes its real pauses.
    faked, per_call = nodes_test.FAKETIME, nodes_test.PER_CALL
    nodes_test.FAKETIME, nodes_test.PER_CALL = [], 4
    try:
        alone_and_together(", real time")
    finally:
        nodes_test.FAKETIME, nodes_test.PER_CALL = faked, per_call
    tracer = lock_tracer()
    if tracer is None:
        not_measured("eight nodes: time waiting for locks", "no tracer", under(5, "%"))
        return
    traces = os.path.join(root, "locks")
    os.makedirs(traces)
    wrapper = os.path.join(traces, "traced-door")
    with open(wrapper, "w") as f:
        if tracer == "perf":
            f.write(f'#!/bin/sh\nexec perf trace -e fcntl -o "{traces}/trace.$$" "{EXE}" "$@"\n')
        else:
            f.write(f'#!/bin/sh\nexec strace --seccomp-bpf -f -T -e trace=fcntl -o "{traces}/trace.$$" "{EXE}" "$@"\n')
    os.chmod(wrapper, 0o755)
    traced = run(range(1, 9), wrapper)
    waiting = 0.0
    for name in os.listdir(traces):
        if name.startswith("trace."):
            with open(os.path.join(traces, name)) as f:
                waiting += sum(lock_wait(line, tracer) for line in f)
    share = waiting / sum(traced.values())
    row(f"eight nodes: time waiting for locks ({tracer})", f"{waiting:.2f} s", f"{sum(traced.values()):.1f} s of calls",
        None, under(5, "%"), share * 100)


def timed_commits(nodes_test):
    """The stress test's lines, made to time each commit from the "y" that
    confirms it to its "Done!": the list the seconds go into, emptied by
    whoever reads it."""
    commits = []
    send, expect = nodes_test.Line.send, nodes_test.Line.expect

    def timed_send(line, text):
        send(line, text)
        if text == "y":
            line.confirmed_at = time.perf_counter()

    def timed_expect(line, *markers, seconds=30):
        began = getattr(line, "confirmed_at", None)
        line.confirmed_at = None
        if began is not None:
            ends = (b"Done!", nodes_test.MENU.encode())
            while not any(end in line.buffer for end in ends):
                ready, _, _ = select.select([line.sock], [], [], seconds)
                data = line.sock.recv(65536) if ready else b""
                if not data:
                    break  # the expect below reports it
                line.buffer += data
            done, menu = line.buffer.find(ends[0]), line.buffer.find(ends[1])
            if done >= 0 and (menu < 0 or done < menu):
                commits.append(time.perf_counter() - began)
        return expect(line, *markers, seconds=seconds)

    nodes_test.Line.send, nodes_test.Line.expect = timed_send, timed_expect
    return commits


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def lock_tracer():
    """perf trace where it can trace here: it reads the kernel's tracepoints
    and stops no one. strace stops each traced door at every fcntl, the
    holder at its unlock too, so that on a busy machine the lock is held
    for as long as the tracer takes to come round: what it measures is
    mostly its own cost."""
    if shutil.which("perf") and subprocess.run(["perf", "trace", "-e", "fcntl", "-o", os.devnull, "true"],
                                               capture_output=True).returncode == 0:
        return "perf"
    return "strace" if shutil.which("strace") else None


def lock_wait(line, tracer):
    """The seconds a traced waiting lock (F_OFD_SETLKW, 38) took, or 0."""
    if tracer == "perf":
        found = re.search(r"\(\s*([\d.]+) ms\): .*fcntl\(.*cmd: (38|OFD_SETLKW)\b", line)
        return float(found.group(1)) / 1000 if found else 0.0
    if "F_OFD_SETLKW" in line and line.rstrip().endswith(">"):
        return float(line.rsplit("<", 1)[1].rstrip(">\n"))
    return 0.0


def documentation_without_a_terminal(root):
    began = time.perf_counter()
    subprocess.run([EXE, "?"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, cwd=root, timeout=60)
    took = (time.perf_counter() - began) * 1000
    # It ends when its pages are written: it waits for no key.
    row("`kelvorin ?` without a terminal", f"{took:.1f} ms", "-", None, under(500, " ms"), took)


def main():
    root = tempfile.mkdtemp(prefix="kelvorin-ratios-")
    print(f"{'what':<52} {'measured':>13} {'reference':>24} {'ratio':>6}  {'goal':<18} met")
    try:
        node, work = start_up(root)
        idle_with_the_screen(node, work, idle_at_the_menu(node, work))
        key_to_echo(node, work, *board(os.path.join(root, "screen")))
        writes_per_menu(node, work)
        system_calls(node, work)
        client_list(root)
        syncs_of_each_transaction(root)
        durable_as_a_caller_meets_it(root)
        documentation_without_a_terminal(root)
        eight_nodes(root)
        store_passes()
        transaction_system_calls()
        durable_commit()
        peak_memory()
    finally:
        shutil.rmtree(root, ignore_errors=True)
    missed = [what for what, met in ROWS if not met]
    print(f"{len(ROWS) - len(missed)} of {len(ROWS)} rows meet their goals" +
          (": not " + "; ".join(missed) if missed else ""))
    if CHECK and missed:
        sys.exit(1)


if __name__ == "__main__":
    main()
