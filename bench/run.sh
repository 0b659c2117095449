#!/usr/bin/env bash
# Runs the benchmarks: every figure beside its reference, measured in the
# same run.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/cmake -j "$(nproc)" --target kelvorin kelvorin_bench >/dev/null
python3 bench/ratios.py build/cmake/kelvorin build/cmake/kelvorin_bench
