#!/usr/bin/python3
"""Proof under load and kills, with the real executable:
- eight nodes at once on one account file and one daily log, each a caller
  making a few hundred transactions that touch other clients' records, while
  the sysop edits a record; the minutes must balance afterwards, and the same
  run without locks must lose some;
- a call killed (SIGKILL) at random moments, a hundred times over one board.
The door runs under faketime, fifty times faster than the clock, so the waits
of its dialogue take milliseconds. Everything stays on this machine.
Usage: nodes_test.py path/to/kelvorin path/to/kelvorin_unlocked path/to/journal_check"""

import os
import pty
import random
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from door_support import clear_faketime_leftovers, door_env, find, read_records, record, run_tests  # noqa: E402
from door_support import write_dorinfo, write_exitinfo  # noqa: E402

EXE = os.path.abspath(sys.argv[1])
UNLOCKED = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else None
JOURNAL_CHECK = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else None
NODES = 8
CALLS = int(os.environ.get("KELVORIN_STRESS_CALLS", "6"))
PER_CALL = int(os.environ.get("KELVORIN_STRESS_TRANSACTIONS", "50"))
START = 1000
TICKET = 3
SWITCHES = ["/G20", "/L10", f"/T{TICKET}"]
FAKETIME = ["faketime", "-f", "@2026-12-23 01:00:00 x50"]
EDITED = "EDITED BY THE SYSOP"
# Several machines: the bank's directory as each machine mounts it, ":"
# between; node n runs through the ((n - 1) mod count)-th. The bank is made
# through the first.
MOUNTS = [m for m in os.environ.get("KELVORIN_STRESS_MOUNTS", "").split(":") if m]
# Each machine's boot id, a file per mount that is bound over the kernel's
# in a mount namespace of the door's own (root only): machines apart.
BOOT_IDS = []
# Clients who never call: a bank of this size makes each pass over the file
# take long enough for nodes to meet inside it.
BYSTANDERS = int(os.environ.get("KELVORIN_STRESS_BYSTANDERS", "3000"))


def caller_name(n):
    return f"NODE{n} CALLER"


class Bank:
    def __init__(self, nodes=NODES):
        self.root = tempfile.mkdtemp(prefix="kelvorin-stress-", dir=MOUNTS[0] if MOUNTS else None)
        self.work = os.path.join(self.root, "work")
        os.makedirs(self.work)
        for n in range(1, nodes + 1):
            node = self.node(n)
            os.makedirs(node)
            first, last = caller_name(n).split()
            write_dorinfo(node, "STRESS BOARD", first, last, "38400", "0", 30000)
            self.reset_exitinfo(n)
        with open(os.path.join(self.work, "KELVORIN.DAT"), "wb") as f:
            f.write(b"".join(record(caller_name(n), START) for n in range(1, nodes + 1)) + record(EDITED, 100))
            f.write(b"".join(record(f"BYSTANDER {i}", 0) for i in range(BYSTANDERS)))
        self.given_to_boards = {n: 0 for n in range(1, nodes + 1)}

    def node(self, n):
        """Node n's directory, as node n's machine mounts it: a node runs on
        one machine, and the board reads its drop files there."""
        return self.seen_by(n - 1, os.path.join(self.root, f"node{n}"))

    def seen_by(self, machine, path):
        """`path` as the machine (0, 1, ...) mounts it."""
        if not MOUNTS:
            return path
        return MOUNTS[machine % len(MOUNTS)] + path[len(MOUNTS[0]):]

    def time_limit(self, n):
        """The time limit the door wrote back into node n's EXITINFO.BBS."""
        with open(os.path.join(self.node(n), "EXITINFO.BBS"), "rb") as f:
            return struct.unpack_from("<h", f.read(), 435)[0]

    def minutes_held(self):
        """What the accounts, the pending prizes and the lottery's pot hold,
        the sysop's own record left out."""
        records = self.accounts()
        return sum(r[1] + r[4] for r in records if r[0] != EDITED) + TICKET * records[0][3]

    def casino_net(self):
        """The minutes the casino paid out less those it took in, as logged."""
        net = 0
        for line in self.log_lines()[1:]:
            word = line[44:55].split()[0]
            if word in ("WON", "LOST"):
                net += int(line[55:]) if word == "WON" else -int(line[55:])
        return net

    def reset_exitinfo(self, n):
        write_exitinfo(self.node(n), 30000, "01:00")

    # The machine whose mount the test reads the bank through: the last
    # that wrote it, whose caches hold what it wrote.
    reader = 0

    def bank_file(self, name):
        return find(self.seen_by(self.reader, self.work), name)

    def accounts(self):
        return read_records(self.bank_file("KELVORIN.DAT"))

    def log_lines(self):
        with open(self.bank_file("Kelvorin.LOG"), "rb") as f:
            data = f.read()
        assert data.endswith(b"\r\n"), data[-80:]
        return data.decode("cp437").split("\r\n")[:-1]

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Line:
    """The caller's end of a socket line to one door."""

    def __init__(self, exe, bank, n, machine=None):
        """Node n's door, on the machine given or on node n's own."""
        machine = (n - 1) if machine is None else machine
        ours, theirs = socket.socketpair()
        # faketime leaves the files' times alone: the door's identity of a
        # file is its device, inode and time stamp, as a board leaves them.
        env = door_env(KELVORIN_COM1="stdio", NO_FAKE_STAT="1")
        self.errors = tempfile.TemporaryFile()
        # A session of its own: faketime runs the door as its child, and a
        # kill must reach the door.
        apart = []
        if BOOT_IDS:
            apart = ["unshare", "-m", "--propagation", "private", "sh", "-c",
                     'mount --bind "$0" /proc/sys/kernel/random/boot_id && exec "$@"',
                     BOOT_IDS[machine % len(BOOT_IDS)]]
        node = bank.seen_by(machine, os.path.join(bank.root, f"node{n}"))
        self.proc = subprocess.Popen(apart + FAKETIME + [exe, node] + SWITCHES,
                                     cwd=bank.seen_by(machine, bank.work), stdin=theirs,
                                     stdout=theirs, stderr=self.errors, env=env, start_new_session=True)
        theirs.close()
        self.sock = ours
        self.buffer = b""

    def expect(self, *markers, seconds=30):
        deadline = time.time() + seconds
        while True:
            hits = [(self.buffer.find(m.encode()), m) for m in markers if m.encode() in self.buffer]
            if hits:
                at, marker = min(hits)
                self.buffer = self.buffer[at + len(marker):]
                return marker
            left = deadline - time.time()
            if left <= 0:
                raise AssertionError(f"waited for {markers}; last: {self.buffer[-200:]!r}")
            ready, _, _ = select.select([self.sock], [], [], left)
            if ready:
                data = self.sock.recv(65536)
                if not data:
                    self.errors.seek(0)
                    raise EOFError(f"line closed while waiting for {markers}: {self.errors.read()[-600:]!r} "
                                   f"after {self.buffer[-300:]!r}")
                self.buffer += data

    def send(self, text):
        self.sock.sendall(text.encode())

    def error_output(self):
        self.errors.seek(0)
        return self.errors.read().decode("cp437", "replace")

    def finish(self):
        try:
            while self.sock.recv(65536):
                pass
        except OSError:
            pass
        self.sock.close()
        return self.proc.wait(timeout=60)


MENU = "] Transaction: "


def answer_amount(line, amount):
    """Types an amount at "=> " and sees the transaction through."""
    line.send(f"{amount}\r")
    got = line.expect("(y/N)? ", "=> ", MENU)
    if got == "(y/N)? ":
        line.send("y")
        line.expect(MENU)
    elif got == "=> ":  # refused: the question again; an empty answer ends it
        line.send("\r")
        if line.expect("=> ", MENU) == "=> ":  # a lend asks once more after "Found:"
            line.send("\r")
            line.expect(MENU)


# The transactions a caller picks from, as often as they appear here.
OPERATIONS = "DDWWLLLLBBBGGST"


def transaction(line, rng, n):
    op = rng.choice(OPERATIONS)
    line.send(op)
    if op in "DWG":
        line.expect("=> ")
        answer_amount(line, rng.randint(1, 8))
    elif op == "L":
        line.expect("=> ")
        other = rng.choice([m for m in range(1, NODES + 1) if m != n])
        line.send(caller_name(other).lower() + "\r")
        if line.expect("=> ", MENU) == "=> ":
            answer_amount(line, rng.randint(1, 8))
    elif op == "B":
        if line.expect("(y/N)? ", MENU) == "(y/N)? ":
            line.send("y")
            line.expect(MENU, seconds=60)
    elif op in "ST":
        # Another page each time, as a caller reading along: the keys keep
        # the inactivity limit away however long the list is.
        while line.expect("Non-stop? ", "Continue: ") == "Non-stop? ":
            line.send("\r")
        line.send("\r")
        line.expect(MENU)


def node_calls(exe, bank, n, errors):
    rng = random.Random(n)
    try:
        for _ in range(CALLS):
            line = Line(exe, bank, n)
            line.expect("Continue: ")
            line.send("\r")
            line.expect(MENU)
            for _ in range(PER_CALL):
                transaction(line, rng, n)
            line.send("Q")
            assert line.finish() == 0
            bank.given_to_boards[n] += bank.time_limit(n) - 30000
            bank.reset_exitinfo(n)
    except Exception as e:  # reported by the main thread
        errors.append(f"node {n}: {e!r}\n{traceback.format_exc()}")


def sysop_edits(exe, bank, stop):
    """The sysop sets the last record's minutes again and again meanwhile."""
    edits = 0
    while not stop.is_set():
        pid, master = pty.fork()
        if pid == 0:
            os.chdir(bank.work)
            os.execve(exe, [exe, "EDIT"], {"TERM": "xterm", "PATH": os.environ.get("PATH", "")})
        time.sleep(0.3)
        for _ in range(NODES):
            os.write(master, b"\x1b[6~")  # Page Down to the record behind the callers
        for _ in range(5):
            time.sleep(0.05)
            os.write(master, b"\r" + str(random.randint(0, 29999)).encode() + b"\r")
            time.sleep(0.1)
            edits += 1
        os.write(master, b"\x1b")
        time.sleep(0.2)
        try:
            while select.select([master], [], [], 0.2)[0] and os.read(master, 65536):
                pass
        except OSError:
            pass
        os.waitpid(pid, 0)
        os.close(master)
    return edits


def run_nodes(exe):
    bank = Bank()
    errors = []
    stop = threading.Event()
    edits = []
    editor = threading.Thread(target=lambda: edits.append(sysop_edits(exe, bank, stop)))
    editor.start()
    threads = [threading.Thread(target=node_calls, args=(exe, bank, n, errors)) for n in range(1, NODES + 1)]
    began = time.time()
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    stop.set()
    editor.join()
    return bank, errors, edits[0] if edits else 0, time.time() - began


def audit(bank):
    """The books: what the accounts, the pending prizes and the pot hold, and
    what the daily log says came in and went out."""
    if MOUNTS:
        # Read through the first mount once its cached attributes (a second,
        # by default) have expired, and the pages with them: the test reads
        # without the door's lock.
        time.sleep(2)
    records = bank.accounts()
    names = {caller_name(n) for n in range(1, NODES + 1)} | {EDITED}
    assert all(r[0] in names or r[0].startswith("BYSTANDER ") for r in records)
    sold = {r[3] for r in records}
    assert len(sold) == 1, f"tickets sold differ between records: {sold}"
    held = sum(r[2] for r in records)
    assert held == sold.pop(), f"tickets held {held} against sold {records[0][3]}"
    lines = bank.log_lines()
    assert all(len(l) == 10 or len(l) >= 55 for l in lines), [l for l in lines if not (len(l) == 10 or len(l) >= 55)]
    flow = {"DEPOSIT": 0, "WITHDRAWL": 0, "WON": 0, "LOST": 0, "LOTTERY": 0, "LENT": 0, "Viewed": 0}
    for l in lines[1:]:
        word = l[44:55].split()[0]
        flow[word] += 1
        if word in ("DEPOSIT", "WITHDRAWL", "WON", "LOST"):
            flow[word + " minutes"] = flow.get(word + " minutes", 0) + int(l[55:])
    held_now = bank.minutes_held()
    assert records[NODES][0] == EDITED
    # What the boards got back is what the deposits and withdrawals moved.
    moved = flow.get("DEPOSIT minutes", 0) - flow.get("WITHDRAWL minutes", 0)
    given = sum(bank.given_to_boards.values())
    assert given == -moved, f"the boards were given {given} minutes for {moved} moved into the bank"
    expected = NODES * START + flow.get("DEPOSIT minutes", 0) - flow.get("WITHDRAWL minutes", 0) \
        + flow.get("WON minutes", 0) - flow.get("LOST minutes", 0)
    return held_now, expected, flow, len(lines) - 1


def test_eight_nodes_keep_the_books():
    bank, errors, edits, seconds = run_nodes(EXE)
    try:
        assert not errors, "\n".join(errors)
        held, expected, flow, transactions = audit(bank)
        print(f"  {NODES} nodes, {transactions} logged transactions ({flow}), {edits} sysop edits, "
              f"{seconds:.0f} s; minutes held {held}, expected {expected}, lost {expected - held}")
        assert held == expected, f"{expected - held} minutes lost"
    finally:
        bank.close()


def test_without_locks_minutes_are_lost():
    if not UNLOCKED:
        print("  no unlocked build given")
        return
    worst = 0
    for attempt in range(3):
        bank, errors, edits, seconds = run_nodes(UNLOCKED)
        try:
            try:
                held, expected, flow, transactions = audit(bank)
                lost = expected - held
            except AssertionError as broken:  # the books do not even add up
                print(f"  run {attempt + 1} without locks: {broken}")
                lost = None
            print(f"  run {attempt + 1} without locks: {transactions if lost is not None else '?'} transactions, "
                  f"lost minutes: {lost}")
            if lost is None or lost != 0:
                return
        finally:
            bank.close()
    raise AssertionError("three runs without locks lost nothing: the test could not show a fault")


def commits_to_finish(journal_path):
    """Whether the journal holds a commit that the next ledger would finish,
    as the door's own decoder reads it (journal_check)."""
    assert JOURNAL_CHECK, "nodes_test.py needs the path of journal_check"
    result = subprocess.run([JOURNAL_CHECK, journal_path], capture_output=True)
    assert result.returncode in (0, 1), result.stderr
    return result.returncode == 1


def check_after_kill(bank, before_exitinfo, known, node=1):
    records = bank.accounts()
    assert all(r[0] in known or r[0].startswith("BYSTANDER ") for r in records)
    with open(os.path.join(bank.node(node), "EXITINFO.BBS"), "rb") as f:
        exitinfo = f.read()
    assert len(exitinfo) == 453
    if exitinfo != before_exitinfo:
        rest = bytearray(exitinfo)
        rest[387:389] = before_exitinfo[387:389]
        rest[435:437] = before_exitinfo[435:437]
        assert bytes(rest) == before_exitinfo, "EXITINFO.BBS is neither old nor new"
    if os.path.exists(bank.bank_file("Kelvorin.LOG")):
        with open(bank.bank_file("Kelvorin.LOG"), "rb") as f:
            data = f.read()
        assert data == b"" or data.endswith(b"\r\n"), data[-60:]
        assert all(len(l) == 10 or len(l) >= 55 for l in data.decode("cp437").split("\r\n")[:-1])


def test_a_new_caller_on_two_nodes_at_once():
    """One new caller starting calls on two nodes at the same moment (on two
    machines where the bank is shared): one account, which gets both calls'
    deposits."""
    bank = Bank(nodes=2)
    try:
        for round in range(10):
            first, last = "NEWCOMER", f"NUMBER{round}"
            for n in (1, 2):
                write_dorinfo(bank.node(n), "STRESS BOARD", first, last, "38400", "0", 30000)
                bank.reset_exitinfo(n)
            lines = [Line(EXE, bank, n) for n in (1, 2)]
            for line in lines:
                line.send("\rD5\ryQ")
            for line in lines:
                assert line.finish() == 0, line.error_output()
            bank.reader = 0
            if MOUNTS:
                time.sleep(2)  # the first mount's cached attributes expire, and its pages with them
            mine = [r for r in bank.accounts() if r[0] == f"{first} {last}"]
            assert len(mine) == 1 and mine[0][1] == 10, f"round {round}: {mine}"
        print("  10 rounds of a new caller on two nodes at once: one account each time, both deposits in it")
    finally:
        bank.close()


# Every kind of transaction, then Q: deposit, lend, a lottery ticket, the
# client list, the casino, today's log, a withdrawal.
KILLED_CALL = "\rD3\ryL" + caller_name(2) + "\r2\ryBySX\rG2\ryTX\rW2\ryQ"


def test_kills_at_random_moments():
    """A hundred calls killed at random moments, each followed by the next
    call's start on the node: the books balance after every one, counting
    the minutes in the bank, those given back to the board and what the
    casino paid or took."""
    bank = Bank(nodes=2)
    rng = random.Random(int(os.environ.get("KELVORIN_KILL_SEED", "7")))
    known = {caller_name(1), caller_name(2), EDITED}
    start = bank.minutes_held()
    survived = 0
    try:
        began = time.time()
        whole = Line(EXE, bank, 1)
        whole.send(KILLED_CALL)
        assert whole.finish() == 0
        length = time.time() - began
        # What the board takes from each call's drop file before the next:
        # the time limit the door wrote against the one the board gave.
        given = bank.time_limit(1) - 30000
        for kill in range(100):
            # Where the bank is shared by machines, node 1 runs on the one and
            # node 2 on the other, and each kill's commit is finished by the
            # next call on the other machine.
            killed, following_node = (1, 1) if not MOUNTS else (1, 2) if kill % 2 == 0 else (2, 1)
            bank.reset_exitinfo(killed)
            with open(os.path.join(bank.node(killed), "EXITINFO.BBS"), "rb") as f:
                before = f.read()
            line = Line(EXE, bank, killed)
            line.send(KILLED_CALL)
            time.sleep(rng.uniform(0.0, length))
            os.killpg(line.proc.pid, signal.SIGKILL)
            line.proc.wait()
            time.sleep(0.01)  # the door itself, reaped by no one here, is gone with its group
            line.sock.close()
            clear_faketime_leftovers()
            bank.reader = killed - 1 if MOUNTS else 0
            check_after_kill(bank, before, known, killed)
            given += bank.time_limit(killed) - 30000
            # The next call finishes or drops what the kill left.
            bank.reset_exitinfo(following_node)
            following = Line(EXE, bank, following_node)
            following.send("\rQ")
            assert following.finish() == 0, following.error_output()
            bank.reader = following_node - 1 if MOUNTS else 0
            given += bank.time_limit(following_node) - 30000
            held = bank.minutes_held()
            assert held + given - bank.casino_net() == start, \
                f"kill {kill}: {held} held, {given} given to the board, {bank.casino_net()} from the casino"
            leftovers = [e for e in os.listdir(bank.node(killed))
                         if e.upper() not in ("DORINFO1.DEF", "EXITINFO.BBS", "KELVORIN.$$$", "KELVORIN.RES",
                                              "KELVORIN.RE$")]
            assert not leftovers, leftovers
            # The journal stays between commits, each commit in it marked applied.
            journal = bank.bank_file("KELVORIN.JNL")
            if os.path.exists(journal):
                assert not commits_to_finish(journal), "a commit left to finish"
            survived += 1
        print(f"  {survived} kills survived, the books balanced after each (a whole call takes {length:.2f} s)")
    finally:
        bank.close()


if __name__ == "__main__":
    sys.exit(run_tests(globals(), "KELVORIN_STRESS_TEST"))
