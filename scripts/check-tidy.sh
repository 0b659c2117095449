#!/usr/bin/env bash
# Fails when clang-tidy, with the checks of .clang-tidy, finds anything in
# the door's sources. Usage: scripts/check-tidy.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh clang-tidy
build="${1:-build/tidy}"
cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DKELVORIN_TESTS=OFF >/dev/null
# GCC's warning options mean nothing to clang's front end.
git ls-files -z 'src/*.cpp' | xargs -0 -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet \
  --extra-arg=-Wno-unknown-warning-option
echo "clang-tidy: nothing found in src/"
