#!/usr/bin/python3
"""Several machines, one bank: the nodes of a board on two computers share
the bank's directory over GlusterFS. One volume on this machine, mounted
twice (two clients, two page caches), each node's door in a mount namespace
of its own with its own boot id, as on two machines. For each way of
mounting it: eight nodes through the two mounts with the sysop's editor,
a hundred kills, each followed by the next call on the other machine,
which finishes what the kill left, and a new caller on both machines at
once; the books must balance. kelvorin CHECK
must say which volume keeps the books and which does not.
Needs root, /dev/fuse and Debian's glusterfs-server and glusterfs-client;
skipped with a line that says why where they are not there.
Usage: machines_test.py path/to/kelvorin path/to/kelvorin_unlocked path/to/journal_check"""

import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import nodes_test as nodes  # noqa: E402

EXE = os.path.abspath(sys.argv[1])
# The volume options whose caches no lock of a client empties.
READ_TRANSLATORS = ["performance.quick-read", "performance.stat-prefetch"]
MOUNTINGS = {
    "Gluster's default mount options": [],
    "the coherent mount options": ["direct-io-mode=enable", "attribute-timeout=0", "entry-timeout=0",
                                   "negative-timeout=0"],
}


def why_not():
    if os.geteuid() != 0:
        return "not root"
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse"
    for program in ("glusterd", "gluster", "mount.glusterfs", "unshare"):
        if shutil.which(program) is None:
            return f"no {program} (Debian's glusterfs-server and glusterfs-client)"
    return None


def gluster(*args):
    subprocess.run(["gluster", "--mode=script", *args], check=True, capture_output=True, timeout=120)


class Volume:
    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="kelvorin-machines-")
        self.name = "kelvorin-" + uuid.uuid4().hex[:8]
        self.mounts = [os.path.join(self.root, m) for m in ("machine-a", "machine-b")]
        brick = os.path.join(self.root, "brick")
        os.makedirs(brick)
        for m in self.mounts:
            os.makedirs(m)
        # A glusterd this test starts, it stops again.
        self.started = subprocess.run(["pgrep", "-x", "glusterd"], capture_output=True).returncode != 0
        if self.started:
            subprocess.run(["glusterd"], check=True, timeout=60)
            time.sleep(2)
        gluster("volume", "create", self.name, f"{socket.gethostname()}:{brick}", "force")
        gluster("volume", "start", self.name)
        self.boot_ids = []
        for m in range(2):
            path = os.path.join(self.root, f"boot-id-{m}")
            with open(path, "w") as f:
                f.write(str(uuid.uuid4()) + "\n")
            self.boot_ids.append(path)

    def translators(self, on):
        for option in READ_TRANSLATORS:
            gluster("volume", "set", self.name, option, "on" if on else "off")
        time.sleep(2)

    def mount(self, options):
        self.unmount()
        for m in self.mounts:
            argv = ["mount", "-t", "glusterfs"] + (["-o", ",".join(options)] if options else [])
            subprocess.run(argv + [f"localhost:/{self.name}", m], check=True, timeout=60)
        os.makedirs(os.path.join(self.mounts[0], "bank"), exist_ok=True)
        time.sleep(1)

    def unmount(self):
        for m in self.mounts:
            subprocess.run(["umount", "-l", m], capture_output=True)

    def close(self):
        self.unmount()
        subprocess.run(["gluster", "--mode=script", "volume", "stop", self.name, "force"], capture_output=True)
        subprocess.run(["gluster", "--mode=script", "volume", "delete", self.name], capture_output=True)
        if self.started:
            subprocess.run(["pkill", "-x", "glusterd"], capture_output=True)
        shutil.rmtree(self.root, ignore_errors=True)


def check(volume):
    """kelvorin CHECK on both machines at once: their exit codes and what the first said."""
    runs = [subprocess.Popen([EXE, "CHECK"], cwd=os.path.join(m, "bank"), stdout=subprocess.PIPE, text=True,
                             env=nodes.door_env()) for m in volume.mounts]
    said = [run.communicate(timeout=200)[0] for run in runs]
    return [run.returncode for run in runs], said[0].strip()


def on_both_machines(volume):
    nodes.MOUNTS = [os.path.join(m, "bank") for m in volume.mounts]
    nodes.BOOT_IDS = volume.boot_ids


def on_this_machine():
    nodes.MOUNTS = []
    nodes.BOOT_IDS = []


def main():
    reason = why_not()
    if reason:
        print(f"skipped: {reason}")
        return 0
    volume = Volume()
    failed = 0
    try:
        began = time.time()
        on_this_machine()
        nodes.test_eight_nodes_keep_the_books()
        local = time.time() - began
        print(f"  a local directory: eight nodes in {local:.1f} s")
        volume.translators(on=False)
        for what, options in MOUNTINGS.items():
            volume.mount(options)
            print(f"== quick-read and stat-prefetch off, {what}")
            codes, said = check(volume)
            print(f"  kelvorin CHECK: {codes}: {said}")
            failed += codes != [0, 0]
            on_both_machines(volume)
            for test in (nodes.test_eight_nodes_keep_the_books, nodes.test_kills_at_random_moments,
                         nodes.test_a_new_caller_on_two_nodes_at_once):
                began = time.time()
                try:
                    test()
                    print(f"ok   {test.__name__} ({time.time() - began:.1f} s)")
                except Exception as e:  # noqa: BLE001 - every failure is reported, then counted
                    print(f"FAIL {test.__name__}: {e!r}")
                    failed += 1
            on_this_machine()
        print("== Gluster's default volume options (its read translators on)")
        volume.translators(on=True)
        volume.mount([])
        codes, said = check(volume)
        print(f"  kelvorin CHECK: {codes}: {said}")
        failed += 1 not in codes
    finally:
        on_this_machine()
        volume.close()
    print(f"{'FAILED' if failed else 'passed'}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
