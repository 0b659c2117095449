#!/usr/bin/python3
"""Kelvorin with programs nobody here wrote: a terminal emulator (pyte) that
renders what the caller and the sysop see, a telnet client behind socat, a
serial terminal (picocom) on a pseudo-terminal pair, and faketime for the
clock. Every test is bounded in time; everything stays on this machine.
Usage: clients_test.py path/to/kelvorin"""

import fcntl
import os
import pty
import select
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from door_support import door_env as env, find, read_records, record, run_tests  # noqa: E402
from door_support import write_dorinfo, write_exitinfo  # noqa: E402

import pyte

EXE = os.path.abspath(sys.argv[1])


# --- a board in a scratch directory -------------------------------------

class Board:
    def __init__(self, speed="38400", graphics="1", minutes=45, login=None, accounts=()):
        self.root = tempfile.mkdtemp(prefix="kelvorin-clients-")
        self.board = os.path.join(self.root, "board")
        self.work = os.path.join(self.root, "work")
        os.makedirs(self.board)
        os.makedirs(self.work)
        # Boards on Linux write their drop files with LF line ends.
        write_dorinfo(self.board, "CLIENT TEST BOARD", "JOHN", "SMITH", speed, graphics, minutes, line_end="\n")
        write_exitinfo(self.board, minutes, login or time.strftime("%H:%M"))
        if accounts:
            self.write("KELVORIN.DAT", b"".join(record(n, b) for n, b in accounts), self.work)

    def write(self, name, data, where):
        with open(os.path.join(where, name), "wb") as f:
            f.write(data)

    def accounts(self):
        return [(name, tuple(numbers)) for name, *numbers in read_records(find(self.work, "Kelvorin.DAT"))]

    def exitinfo(self):
        with open(os.path.join(self.board, "EXITINFO.BBS"), "rb") as f:
            data = f.read()
        return struct.unpack_from("<h", data, 387)[0], struct.unpack_from("<h", data, 435)[0]

    def log(self):
        with open(find(self.work, "Kelvorin.LOG"), "rb") as f:
            return f.read().decode("cp437").split("\r\n")

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait(proc, seconds=20):
    try:
        return proc.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        raise AssertionError("the door did not end in time")


class Caller:
    """The caller's end of a socket line, with a terminal emulator behind it."""

    def __init__(self, sock, columns=80, rows=25):
        self.sock = sock
        self.screen = pyte.Screen(columns, rows)
        self.stream = pyte.ByteStream(self.screen)
        self.received = b""
        self.transcript = b""

    def feed(self, data):
        self.received += data
        self.transcript += data
        # A BBS caller's terminal shows code page 437 and, as ANSI-BBS
        # terminals do, clears the screen on a form feed.
        text = data.decode("cp437").replace("\x0c", "\x1b[2J\x1b[H")
        self.stream.feed(text.encode("utf-8"))

    def until(self, marker, seconds=10):
        deadline = time.time() + seconds
        while marker.encode("cp437") not in self.received:
            left = deadline - time.time()
            if left <= 0:
                raise AssertionError(f"never saw {marker!r}; last: {self.received[-300:]!r}")
            ready, _, _ = select.select([self.sock], [], [], left)
            if ready:
                data = self.sock.recv(65536)
                if not data:
                    raise AssertionError(f"line closed before {marker!r}")
                self.feed(data)
        at = self.received.index(marker.encode("cp437"))
        self.received = self.received[at + len(marker):]

    def until_closed(self, seconds=10):
        """Reads to the end: the door has written its last line and closed."""
        deadline = time.time() + seconds
        while time.time() < deadline:
            ready, _, _ = select.select([self.sock], [], [], deadline - time.time())
            if ready:
                data = self.sock.recv(65536)
                if not data:
                    return
                self.feed(data)
        raise AssertionError("the door never closed the line")

    def send(self, text):
        self.sock.sendall(text.encode("cp437"))

    def rows(self):
        return [line.rstrip() for line in self.screen.display]

    def colour(self, row, column):
        char = self.screen.buffer[row][column]
        return char.fg, char.bold


def remote_call(board, switches=()):
    ours, theirs = socket.socketpair()
    proc = subprocess.Popen([EXE, board.board, *switches], cwd=board.work, stdin=theirs, stdout=theirs,
                            stderr=subprocess.DEVNULL, env=env(KELVORIN_COM1="stdio"))
    theirs.close()
    return proc, Caller(ours)


# --- the tests ----------------------------------------------------------

def minute_may_turn(text, minutes):
    """The texts `text` shows with the minutes on hand as they are now and
    one less: the wall clock's minute may turn while the caller types."""
    return [text.format(minutes), text.format(minutes - 1)]


def test_caller_screen_rendered_by_a_terminal_emulator():
    board = Board(accounts=[("MARY JONES", 120)])
    try:
        proc, caller = remote_call(board, ["/G100", "/L50"])
        caller.until("Continue: ")
        rows = caller.rows()
        assert rows[1] == "      ╔" + "═" * 64 + "╗", rows[1]
        assert rows[2] == "      ║" + " " * 64 + "║", rows[2]
        assert rows[7] == "      ╚" + "═" * 64 + "╝"
        assert all(set(r[8:70]) <= set(" ▄█▀") for r in rows[3:7]), rows[3:7]
        assert caller.colour(1, 6) == ("cyan", True)
        caller.send("\r")
        caller.until("Transaction: ")
        rows = caller.rows()
        menu = [r for r in rows if r]
        assert rows[1] == "Welcome to the BBS Vemo Time Bank", rows
        assert any(t in rows for t in minute_may_turn(
            "Balance Presently [0] Minutes in your account and [{}] Minutes on hand", 45)), rows
        assert rows[22] == "[John] Transaction:", rows
        assert len(rows[1:23]) == 22 and rows[0] == "" and rows[23] == ""
        assert "(G) Gamble in CASINO" in menu and "(B) Buy a lottery ticket" in menu
        assert caller.colour(12, 1) == ("brown", True), caller.colour(12, 1)  # the key in yellow
        assert caller.colour(12, 4) == ("green", True)

        caller.send("D")
        caller.until("=> ")
        caller.send("10\r")
        caller.until("(y/N)? ")
        rows = caller.rows()
        assert "Deposit" in rows
        assert any(t in rows for t in minute_may_turn("How much time do you wish to deposit [Limit {}]?", 45)), rows
        assert "=> 10" in rows, rows
        caller.send("y")
        caller.until("Transaction: ")
        assert any(t in caller.rows() for t in minute_may_turn(
            "Balance Presently [10] Minutes in your account and [{}] Minutes on hand", 35)), caller.rows()

        caller.send("T")
        caller.until("Continue: ")
        rows = caller.rows()
        header = rows.index("  Time                 Name                    Trans    Amount")
        assert rows[header + 1] == "--------|-----------------------------------|---------|--------|"
        line = rows[header + 2]
        assert line[8:] == " JOHN SMITH                          DEPOSIT   10", line
        assert line[2] == ":" and line[5] == ":"
        caller.send("\r")
        caller.until("Transaction: ")

        caller.send("S")
        caller.until("Continue: ")
        rows = caller.rows()
        assert any(r.strip() == "Number of clients in this BBS bank: 2" for r in rows), rows
        assert "MARY JONES" + " " * 34 + "    0" + " " * 12 + "    120" in rows, rows
        caller.send("\rQ")
        assert wait(proc) == 0
    finally:
        board.close()


def test_bulletin_on_a_24_line_terminal():
    """The fullest bulletin a bank can give (35-character names, five-digit
    figures, every winner's row) shown by a terminal emulator of 80 columns
    and 24 lines: nothing scrolls off, nothing wraps, the board's prompt has
    the last line."""
    wide = [("%-2d" % n + " ACCENTED \u00e9 NAME " + "W" * 20)[:35] for n in range(12)]
    board = Board()
    try:
        board.write("Kelvorin.DAT", b"".join(name.encode("cp437") + struct.pack("<hhhh", 30000 - n, 0, 9999, 0)
                                             for n, name in enumerate(wide)), board.work)
        today = time.strftime("%Y-%m-%d")
        prizes = "".join(f"{today}\t14:0{n}:00\tnode 1\t{wide[n]}\tLOTTERY PRIZE\t32000\n" for n in range(7))
        board.write("Kelvorin-" + time.strftime("%Y-%m") + ".LOG", prizes.encode("cp437"), board.work)
        text = os.path.join(board.root, "text")
        os.makedirs(text)
        done = subprocess.run([EXE, "BULLETIN", text, "/T3"], cwd=board.work, env=env(), capture_output=True,
                              timeout=20)
        assert done.returncode == 0, done.stderr
        assert sorted(os.listdir(text)) == ["KELVBANK.ANS", "KELVBANK.ASC"], os.listdir(text)
        screen = pyte.Screen(80, 24)
        stream = pyte.ByteStream(screen)
        with open(os.path.join(text, "KELVBANK.ANS"), "rb") as f:
            stream.feed(f.read().decode("cp437").encode("utf-8"))
        rows = screen.display
        assert rows[0].startswith("\u2554\u2550 Kelvorin Time Bank, " + today), rows[0]
        assert rows[22].startswith("\u255a\u2550") and rows[22][78] == "\u255d", rows[22]
        assert screen.cursor.y == 23 and screen.cursor.x == 0, (screen.cursor.y, screen.cursor.x)
        assert all(row[79] == " " for row in rows), "a row reaches the 80th column"
        assert all(row[0] == "\u2551" and row[78] == "\u2551" for row in rows[1:22]), "a side of the frame moved"
        assert wide[0] in rows[3], rows[3]
        assert "30000" in rows[3] and "29991" in rows[12], (rows[3], rows[12])
        assert "32000" in rows[21], rows[21]
        assert screen.buffer[3][8].fg == "white" and screen.buffer[3][8].bold, screen.buffer[3][8]
        with open(os.path.join(text, "KELVBANK.ASC"), "rb") as f:
            plain = f.read()
        lines = plain.split(b"\r\n")
        assert lines[-1] == b"" and len(lines) - 1 <= 23, len(lines)
        assert all(len(line) <= 79 and all(32 <= c < 127 for c in line) for line in lines), lines
    finally:
        board.close()


def telnet_listener(board, port, extra_env=None):
    """socat on 127.0.0.1 runs the door for each connection, as inetd would."""
    cmd = f"EXEC:{EXE} {board.board},pty=0,stderr"
    return subprocess.Popen(["socat", f"TCP-LISTEN:{port},bind=127.0.0.1,reuseaddr", cmd], cwd=board.work,
                            env=env(KELVORIN_COM1="telnet:stdio", **(extra_env or {})),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run_expect(script, seconds=30):
    result = subprocess.run(["expect", "-c", script], capture_output=True, timeout=seconds)
    return result.returncode, result.stdout.decode("cp437", "replace")


def connect(port):
    """The listener serves one connection: the first that gets through is the call."""
    for _ in range(100):
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=10)
        except ConnectionRefusedError:
            time.sleep(0.05)
    raise AssertionError("the listener never came up")


def telnet_deposit(port, then):
    """An expect script: telnet in, deposit 7, then `then`."""
    return f"""
        set timeout 10
        spawn telnet 127.0.0.1 {port}
        expect "Continue: " {{ send "\\r" }} timeout {{ exit 2 }}
        expect "Transaction: " {{ send "d" }} timeout {{ exit 3 }}
        expect "=> " {{ send "7\\r" }} timeout {{ exit 4 }}
        expect "(y/N)? " {{ send "y" }} timeout {{ exit 5 }}
        {then}
        exit 0
    """


def test_real_telnet_client_makes_a_deposit():
    board = Board(accounts=[("JOHN SMITH", 5)])
    port = free_port()
    listener = telnet_listener(board, port)
    try:
        time.sleep(0.3)
        code, output = run_expect(telnet_deposit(port, """
            expect "Balance Presently" { } timeout { exit 6 }
            expect "Transaction: " { send "q" } timeout { exit 7 }
            expect "door" { } timeout { exit 8 }
            expect eof
        """))
        assert code == 0, (code, output[-500:])
        assert wait(listener) == 0
        assert board.accounts()[0] == ("JOHN SMITH", (12, 0, 0, 0)), board.accounts()
        assert board.log()[1].endswith(" DEPOSIT   7")
    finally:
        listener.kill()
        board.close()


def test_telnet_connection_cut_half_way_is_saved():
    board = Board(accounts=[("JOHN SMITH", 5)])
    port = free_port()
    listener = telnet_listener(board, port)
    try:
        time.sleep(0.3)
        code, output = run_expect(telnet_deposit(port, """
            expect "Transaction: " { send "w" } timeout { exit 6 }
            expect "=> " { } timeout { exit 7 }
        """))
        assert code == 0, (code, output[-500:])
        assert wait(listener) == 0
        assert board.accounts()[0] == ("JOHN SMITH", (12, 0, 0, 0)), board.accounts()
        used, limit = board.exitinfo()
        assert limit in (38, 39), limit  # 45 + 1, a minute counted, 7 deposited
    finally:
        listener.kill()
        board.close()


def test_telnet_binary_and_iac_doubling():
    """A raw client: the door's negotiation, 0xFF doubled, IAC IAC read as one byte."""
    board = Board(accounts=[("JOHN SMITH", 5)])
    port = free_port()
    listener = telnet_listener(board, port)
    try:
        sock = connect(port)
        caller = Caller(sock)
        start = b""
        while len(start) < 12:
            start += sock.recv(64)
        IAC, WILL, DO = 255, 251, 253
        assert bytes([IAC, WILL, 1]) in start and bytes([IAC, WILL, 3]) in start, start
        assert bytes([IAC, WILL, 0]) in start and bytes([IAC, DO, 0]) in start, start
        caller.feed(start)
        # Enter as CR NUL, with a stray command before it.
        sock.sendall(bytes([IAC, 241]) + b"\r\0")
        caller.until("Transaction: ")
        sock.sendall(b"L")
        caller.until("=> ")
        sock.sendall(bytes([IAC, IAC]) + b"\r\n")  # 0xFF is not a name character: refused
        caller.until("Transaction: ")
        sock.sendall(b"Q")
        caller.until("door")
        # Closing before the door's last line is sent would make socat's
        # write of it fail: the door closes the line itself.
        caller.until_closed()
        sock.close()
        assert wait(listener) == 0
    finally:
        listener.kill()
        board.close()


def test_serial_line_with_picocom_and_hang_up():
    board = Board(accounts=[("JOHN SMITH", 5)])
    links = os.path.join(board.root, "links")
    os.makedirs(links)
    door_end, caller_end = os.path.join(links, "ttyS-door"), os.path.join(links, "ttyS-caller")
    pair = subprocess.Popen(["socat", f"pty,raw,echo=0,link={door_end}", f"pty,raw,echo=0,link={caller_end}"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            if os.path.exists(door_end) and os.path.exists(caller_end):
                break
            time.sleep(0.05)
        # picocom flushes the line when it opens it, so it is there first.
        terminal = subprocess.Popen(["expect", "-c", f"""
            set timeout 10
            spawn picocom -q -b 38400 {caller_end}
            expect "Continue: " {{ send "\\r" }} timeout {{ exit 2 }}
            expect "Transaction: " {{ send "d" }} timeout {{ exit 3 }}
            expect "=> " {{ send "3\\r" }} timeout {{ exit 4 }}
            expect "(y/N)? " {{ send "y" }} timeout {{ exit 5 }}
            expect "Transaction: " {{ }} timeout {{ exit 6 }}
            exit 0
        """], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        time.sleep(1)
        door = subprocess.Popen([EXE, board.board], cwd=board.work, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                env=env(KELVORIN_COM1=door_end))
        output = terminal.communicate(timeout=30)[0].decode("cp437", "replace")
        assert terminal.returncode == 0, (terminal.returncode, output[-500:])
        pair.terminate()  # the other end closes: the modem has hung up
        assert wait(door) == 0
        assert board.accounts()[0] == ("JOHN SMITH", (8, 0, 0, 0)), board.accounts()
    finally:
        pair.kill()
        board.close()


def sysop_screen(board, environment, rows):
    """Starts the door on a pseudo-terminal as the sysop sees it, and gives
    the door's process, the terminal's end and the pyte screen once the
    banner's prompt and the bottom status row are both drawn (one refresh
    can arrive in several reads)."""
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(board.work)
        os.execve(EXE, [EXE, board.board], environment)
    screen = pyte.Screen(80, rows)
    stream = pyte.ByteStream(screen)
    deadline = time.time() + 10
    while time.time() < deadline and not all(m in "".join(screen.display) for m in ("Continue", "User Logoff")):
        ready, _, _ = select.select([master], [], [], 0.5)
        if ready:
            stream.feed(os.read(master, 65536))
    return pid, master, screen


def test_sysop_screen_in_a_plain_locale_on_80x24():
    """No UTF-8 locale: the frame in ASCII look-alikes; 24 rows: the bottom
    status row stays on the screen's last row, the top bar gives way."""
    board = Board(speed="0")
    try:
        # xterm-color: a terminal without the repeat sequence, which pyte does not know.
        plain = {k: v for k, v in env(TERM="xterm-color", COLUMNS="80", LINES="24", LANG="C").items()
                 if k not in ("LC_ALL", "LC_CTYPE")}
        pid, master, screen = sysop_screen(board, plain, 24)
        rows = [r.rstrip() for r in screen.display]
        assert rows[23] == "JOHN SMITH" + " " * 52 + "[ESC] User Logoff", rows[23]
        assert rows[1] == "      +" + "=" * 64 + "+", rows[1]
        assert all(set(r[8:70]) <= set(" #") for r in rows[3:6]), rows[3:6]
        os.write(master, b"\x1b")
        os.waitpid(pid, 0)
        os.close(master)
    finally:
        board.close()


def test_sysop_screen_under_ncurses():
    board = Board(speed="0")
    try:
        pid, master, screen = sysop_screen(board, env(TERM="xterm", COLUMNS="80", LINES="25", LANG="C.UTF-8"), 25)
        rows = [r.rstrip() for r in screen.display]
        assert rows[0][32:] == "Kelvorin v1.41                    QuickBBS 2.0x", rows[0]
        assert rows[24] == "JOHN SMITH" + " " * 52 + "[ESC] User Logoff", rows[24]
        assert rows[2] == "      ╔" + "═" * 64 + "╗", rows[2]
        assert screen.buffer[0][40].bg == "blue" and screen.buffer[0][40].fg == "cyan"
        os.write(master, b"\x1b")
        _, status = os.waitpid(pid, 0)
        assert os.WEXITSTATUS(status) == 0
    finally:
        board.close()


def test_sysop_screen_beside_a_remote_caller():
    """The caller types on a socket while the sysop watches: a new size of
    the sysop's terminal is drawn at once, not at the next key, and the
    sysop's ESC still ends the call after the caller's keys."""
    board = Board()
    ours, theirs = socket.socketpair()
    os.set_inheritable(theirs.fileno(), True)
    environment = {k: v for k, v in env(TERM="xterm", LANG="C.UTF-8", KELVORIN_COM1=f"fd:{theirs.fileno()}").items()
                   if k not in ("COLUMNS", "LINES")}
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(board.work)
        os.execve(EXE, [EXE, board.board], environment)
    theirs.close()
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))

    def drawn(seconds):
        data, deadline = b"", time.time() + seconds
        while (left := deadline - time.time()) > 0:
            if not select.select([master], [], [], left)[0]:
                break
            data += os.read(master, 65536)
        return data

    try:
        caller = Caller(ours)
        caller.until("Continue: ")
        caller.send("\r")
        caller.until("Transaction: ")
        caller.send("Z")  # no such choice: the menu stays
        drawn(0.5)
        fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        assert b"User Logoff" in drawn(2)
        os.write(master, b"\x1b")
        caller.until_closed()
        _, status = os.waitpid(pid, 0)
        assert os.WEXITSTATUS(status) == 0
    finally:
        os.close(master)
        board.close()


def test_socket_on_standard_input_needs_no_setting():
    board = Board(graphics="0")
    try:
        ours, theirs = socket.socketpair()
        proc = subprocess.Popen([EXE, board.board], cwd=board.work, stdin=theirs, stdout=theirs,
                                stderr=subprocess.DEVNULL, env=env())
        theirs.close()
        caller = Caller(ours)
        caller.until("Continue: ")
        caller.send("\rQ")
        caller.until("door")
        assert wait(proc) == 0
    finally:
        board.close()


def test_unknown_serial_speed_is_a_clear_report():
    board = Board(speed="12345")
    links = os.path.join(board.root, "links")
    os.makedirs(links)
    door_end = os.path.join(links, "door")
    pair = subprocess.Popen(["socat", f"pty,raw,echo=0,link={door_end}", "pty,raw,echo=0"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(100):
            if os.path.exists(door_end):
                break
            time.sleep(0.05)
        result = subprocess.run([EXE, board.board], cwd=board.work, stdin=subprocess.DEVNULL, capture_output=True,
                                env=env(KELVORIN_COM1=door_end), timeout=20)
        assert result.returncode == 1
        assert b'error 68 "' in result.stderr and b"Device Unavailable" in result.stderr, result.stderr
        assert board.exitinfo()[1] == 45  # nothing written back
    finally:
        pair.kill()
        board.close()


def faketime_call(board, start, keys, seconds, keep_typing=False):
    """Runs a remote call under faketime, one real second a virtual minute.
    keep_typing: the caller types an ignored key now and then, and so is
    watched (the minutes are counted when a key arrives or a line is sent)."""
    ours, theirs = socket.socketpair()
    # A sanitizer build must let libfaketime load before its runtime.
    asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    proc = subprocess.Popen(["faketime", "-f", f"@{start} x60", EXE, board.board], cwd=board.work, stdin=theirs,
                            stdout=theirs, stderr=subprocess.DEVNULL,
                            # the files' times as the system keeps them: they are part of a file's identity
                            env=env(KELVORIN_COM1="stdio", ASAN_OPTIONS=asan, NO_FAKE_STAT="1"))
    theirs.close()
    caller = Caller(ours)
    caller.until("Continue: ")
    caller.send(keys)
    deadline = time.time() + seconds
    while time.time() < deadline and proc.poll() is None:
        if keep_typing:
            try:
                caller.send("x")
            except OSError:
                break
        ready, _, _ = select.select([ours], [], [], 0.2)
        if ready:
            try:
                data = ours.recv(65536)
            except ConnectionResetError:  # the door ended with keys unread
                break
            if not data:
                break
            caller.feed(data)
    return proc, caller


def test_minutes_are_counted_under_faketime():
    board = Board(minutes=30, login="14:00")
    try:
        proc, caller = faketime_call(board, "2026-12-23 14:00:30", "\r", 1.5)
        caller.send("Q")
        assert wait(proc) == 0
        used, limit = board.exitinfo()
        # A minute or two passed: each is counted as used, and the limit is
        # the minutes since log-on plus those left, 31 less what was counted.
        assert 2 <= used <= 4, used
        assert 30 <= limit <= 32, limit
    finally:
        board.close()


def test_time_limit_ends_the_call_under_faketime():
    board = Board(minutes=2, login="14:00")
    try:
        proc, caller = faketime_call(board, "2026-12-23 14:00:30", "\r", 8, keep_typing=True)
        assert wait(proc) == 0
        assert b"Your time limit has expired." in caller.transcript, caller.transcript[-400:]
        used, limit = board.exitinfo()
        assert board.accounts()[0][0] == "JOHN SMITH"
        assert 1 <= limit <= 4, limit  # the minutes since log-on, nothing left
    finally:
        board.close()


def test_call_over_midnight_under_faketime():
    board = Board(minutes=60, login="23:50")
    try:
        proc, caller = faketime_call(board, "2026-12-23 23:59:20", "\r", 1.5)
        caller.send("Q")
        assert wait(proc) == 0
        used, limit = board.exitinfo()
        # Logged on at 23:50, gone a little after midnight: the limit is the
        # ten minutes since log-on plus the 61 less those counted, not 1440 less.
        assert 66 <= limit <= 72, limit
    finally:
        board.close()


def test_history_keeps_yesterday_under_faketime():
    """A call on one day, a call on the next: today's log starts afresh as
    before, and the month's history keeps the first day's lines with their
    node and the borrower."""
    board = Board(minutes=45, login="14:00", accounts=[("JOHN SMITH", 50), ("MARY JONES", 0)])
    try:
        for day, steps in (("2026-12-23", [("d", "=> "), ("5\r", "(y/N)? "), ("y", "Transaction: "),
                                           ("l", "lend time to?"), ("MARY JONES\r", "=> "), ("4\r", "(y/N)? "),
                                           ("y", "Transaction: ")]),
                           ("2026-12-24", [("d", "=> "), ("1\r", "(y/N)? "), ("y", "Transaction: ")])):
            write_exitinfo(board.board, 45, "14:00")
            proc, caller = faketime_call(board, f"{day} 14:00:30", "\r", 0.2)
            caller.until("Transaction: ")
            for keys, marker in steps:
                caller.send(keys)
                caller.until(marker)
            caller.send("q")
            assert wait(proc) == 0
        with open(find(board.work, "Kelvorin-2026-12.LOG"), "rb") as f:
            history = [line.split("\t") for line in f.read().decode().splitlines()]
        assert [(h[0], h[2], h[3], h[4], h[5], h[6:]) for h in history] == [
            ("2026-12-23", "node 1", "JOHN SMITH", "DEPOSIT", "5", []),
            ("2026-12-23", "node 1", "JOHN SMITH", "LENT OUT", "4", ["MARY JONES"]),
            ("2026-12-24", "node 1", "JOHN SMITH", "DEPOSIT", "1", []),
        ], history
        log = board.log()
        assert log[0] == "12-24-2026", log
        assert [line[8:] for line in log[1:] if line] == [" JOHN SMITH                          DEPOSIT   1"], log
    finally:
        board.close()


if __name__ == "__main__":
    sys.exit(run_tests(globals(), "KELVORIN_CLIENT_TEST"))
