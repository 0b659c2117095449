#!/usr/bin/env bash
# Runs the benchmarks: every figure beside its reference, measured in the
# same run.
set -euo pipefail
cd "$(dirname "$0")/.."
# Its own build directory: the Release build of scripts/setup.sh stays.
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/bench -j "$(nproc)" --target kelvorin kelvorin_bench >/dev/null
python3 bench/ratios.py build/bench/kelvorin build/bench/kelvorin_bench
