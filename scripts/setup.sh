#!/usr/bin/env bash
# Installs what Kelvorin needs from Debian, builds it and runs every test.
# Usage: scripts/setup.sh [build-dir] [extra cmake arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh cmake g++ make pkg-config libncurses-dev libtelnet-dev nlohmann-json3-dev zlib1g-dev libgtest-dev libbenchmark-dev \
  socat expect telnet picocom faketime python3-pyte nodejs glusterfs-server glusterfs-client

build_dir="${1:-build/cmake}"
shift || true
cmake -S . -B "$build_dir" "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
