#!/usr/bin/env bash
# Runs every benchmark: the store operations (Google Benchmark) and the door
# on a socket line (CPU at the menu, key echo, start-up).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/cmake -j "$(nproc)" --target kelvorin kelvorin_bench >/dev/null
build/cmake/kelvorin_bench
python3 bench/door_bench.py build/cmake/kelvorin
