#!/usr/bin/env python3
"""Checks that every include under src/ points down the house: each room may
include only the rooms below it, and only main.cpp includes call/ from
outside it. Prints each include that runs back up and exits 1 if any does."""

import os
import re
import sys

# What each room may include besides itself.
ALLOWED = {
    "errors": set(),
    "platform": {"errors"},
    "door": {"errors", "platform"},
    "store": {"errors", "platform", "door"},
    "dropfiles": {"errors", "platform", "door"},
    "terminal": {"errors", "platform", "door"},
    "bank": {"errors", "platform", "door", "store", "dropfiles"},
    "transactions": {"errors", "platform", "door", "store", "dropfiles", "bank", "terminal"},
    "sysop": {"errors", "platform", "door", "store", "terminal"},
    "call": {"errors", "platform", "door", "store", "dropfiles", "bank", "terminal", "transactions", "sysop"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"')


def main():
    src = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    wrong = []
    for folder, _, files in os.walk(src):
        for name in sorted(files):
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, src)
            room = relative.split(os.sep)[0] if os.sep in relative else None
            with open(path, encoding="utf-8") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    if room is None:  # main.cpp stands above every room
                        continue
                    if target != room and target not in ALLOWED.get(room, set()):
                        wrong.append(f"src/{relative}:{number}: {room} includes {target}")
    for line in wrong:
        print(line)
    print(f"include rules: {len(wrong)} includes run back up")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
