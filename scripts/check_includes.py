#!/usr/bin/env python3
"""Checks that every include under src/ points down the house: each room may
include only the rooms below it that src/layers.txt names (and a header of
a room above that it names by itself: the call's context), and only main.cpp
includes the rest of call/ from outside it. Prints each include that runs back up and
exits 1 if any does."""

import os
import re
import sys

SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")


def allowed_includes():
    """What each room may include besides itself, from src/layers.txt."""
    allowed = {}
    with open(os.path.join(SRC, "layers.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            room, _, below = line.partition(":")
            allowed[room.strip()] = set(below.split())
    return allowed


INCLUDE = re.compile(r'^\s*#\s*include\s+"(([a-z_]+)/[^"]+)"')
# The environment is read through the process interface alone, and the
# platform reads none of the door's settings.
GETENV = re.compile(r"\b(std::)?(secure_)?getenv\s*\(")
PROCESS_INTERFACE = os.path.join("platform", "posix_process.cpp")


def main():
    allowed = allowed_includes()
    src = SRC
    wrong = []
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".cpp", ".h")):
                continue
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, src)
            room = relative.split(os.sep)[0] if os.sep in relative else None
            if room is not None and room not in allowed:
                wrong.append(f"src/{relative}: {room} is no room of src/layers.txt")
                continue
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    if GETENV.search(line) and relative != PROCESS_INTERFACE:
                        wrong.append(f"src/{relative}:{number}: reads the environment outside the process interface")
                    if room == "platform" and "KELVORIN_" in line:
                        wrong.append(f"src/{relative}:{number}: the platform reads a door's setting")
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    header, target = match.group(1), match.group(2)
                    if room is None:  # main.cpp stands above every room
                        continue
                    rooms = allowed.get(room, set())
                    if target != room and target not in rooms and header not in rooms:
                        wrong.append(f"src/{relative}:{number}: {room} includes {target}")
    for line in wrong:
        print(line)
    print(f"house rules: {len(wrong)} found broken")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
