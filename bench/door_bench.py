#!/usr/bin/env python3
"""Measures the door as a board runs it, on a socket line (KELVORIN_COM1=stdio):
CPU while it waits at the menu, the time from a key to its echo, and the time
from start-up to the banner's first byte against starting a trivial process.
Usage: bench/door_bench.py [path to kelvorin]"""

import os
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time

EXE = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/cmake/kelvorin")


def board(root):
    os.makedirs(os.path.join(root, "board"))
    os.makedirs(os.path.join(root, "work"))
    lines = ["BENCH BOARD", "Sam", "Sysop", "COM1", "38400 BAUD,N,8,1", "0", "JOHN", "SMITH",
             "Here", "1", "100", "600", "-1"]
    with open(os.path.join(root, "board", "DORINFO1.DEF"), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode())
    exitinfo = bytearray(453)
    struct.pack_into("<h", exitinfo, 435, 600)
    exitinfo[421:426] = time.strftime("%H:%M").encode()
    with open(os.path.join(root, "board", "EXITINFO.BBS"), "wb") as f:
        f.write(exitinfo)


def start(root):
    ours, theirs = socket.socketpair()
    env = dict(os.environ, KELVORIN_COM1="stdio")
    began = time.perf_counter()
    proc = subprocess.Popen([EXE, os.path.join(root, "board")], cwd=os.path.join(root, "work"),
                            stdin=theirs, stdout=theirs, stderr=subprocess.DEVNULL, env=env)
    theirs.close()
    return proc, ours, began


def read_until(sock, marker, timeout=10):
    data = b""
    sock.settimeout(timeout)
    while marker not in data:
        chunk = sock.recv(65536)
        if not chunk:
            break
        data += chunk
    return data


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def main():
    root = tempfile.mkdtemp(prefix="kelvorin-bench-")
    try:
        board(root)
        # Start-up to the first byte of the banner, against a trivial process.
        firsts, trivials = [], []
        for _ in range(10):
            t = time.perf_counter()
            subprocess.run(["/bin/true"])
            trivials.append(time.perf_counter() - t)
            proc, sock, began = start(root)
            sock.recv(1)
            firsts.append(time.perf_counter() - began)
            proc.kill()
            proc.wait()
            sock.close()
        first, trivial = statistics.median(firsts), statistics.median(trivials)
        print(f"start-up to the first banner byte: {first * 1000:.2f} ms median; "
              f"a trivial process: {trivial * 1000:.2f} ms; ratio {first / trivial:.2f} (goal: under 3)")

        proc, sock, _ = start(root)
        read_until(sock, b"Continue: ")
        sock.sendall(b"\r")
        read_until(sock, b"Transaction: ")
        before = cpu_seconds(proc.pid)
        time.sleep(10)
        used = cpu_seconds(proc.pid) - before
        print(f"waiting at the menu: {used:.3f} s of CPU in 10 s = {used * 10:.2f}% of one core (goal: under 1%)")

        # Key to echo: typed into the amount field, each digit comes back echoed.
        sock.sendall(b"D")
        read_until(sock, b"[70D")  # the field is drawn and the cursor moved back
        latencies = []
        for _ in range(30):
            t = time.perf_counter()
            sock.sendall(b"1")
            read_until(sock, b"1")
            latencies.append(time.perf_counter() - t)
            sock.sendall(b"\x08")
            read_until(sock, b"\x08 \x08")
        print(f"key to echo: {statistics.median(latencies) * 1000:.2f} ms median, "
              f"{max(latencies) * 1000:.2f} ms at most (goal: median under 5 ms)")
        proc.kill()
        proc.wait()
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
