#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer and runs each one.
# Usage: scripts/fuzz.sh [seconds per target, default 600]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
scripts/install-deps.sh clang libclang-rt-dev libncurses-dev libtelnet-dev nlohmann-json3-dev pkg-config
cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DKELVORIN_FUZZ=ON -DKELVORIN_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j "$(nproc)"
work=$(mktemp -d)
status=0
for target in drop_files screen call journal; do
  mkdir -p "$work/$target"
  echo "== fuzz_$target for $seconds s"
  # New inputs go to a scratch corpus; the committed seeds stay as they are.
  (cd "$work" && "$OLDPWD/build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
     "$work/$target" "$OLDPWD/tests/fuzz/corpus/$target" 2>&1 |
     grep -E "stat::number_of_executed_units|ERROR|SUMMARY|Test unit written") || true
  # Any one kind of artifact is a fault (ls of several patterns fails when
  # one of them matches nothing).
  faults=$(find "$work" -maxdepth 1 \( -name 'crash-*' -o -name 'timeout-*' -o -name 'leak-*' \) -print)
  if [ -n "$faults" ]; then
    echo "fuzz_$target found a fault: $faults"
    status=1
  fi
done
exit "$status"
