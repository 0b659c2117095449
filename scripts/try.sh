#!/usr/bin/env bash
# Builds Kelvorin and starts a local call on a fresh copy of the sample board,
# on this terminal. The samples themselves never change.
# Usage: scripts/try.sh [extra switches, default: /G100 /L20 /T5]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/install-deps.sh cmake g++ make pkg-config libncurses-dev libtelnet-dev nlohmann-json3-dev zlib1g-dev libgtest-dev
if [ ! -x build/cmake/kelvorin ]; then
  echo "Building Kelvorin into build/cmake (the first time takes a minute)..."
fi
cmake -S . -B build/cmake >/dev/null
cmake --build build/cmake -j "$(nproc)" --target kelvorin >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kelvorin-sample-XXXXXX")
cp -r sample/board "$scratch/board"
cp -r sample/work "$scratch/work"
# The caller logged on to the board just now.
printf '%s' "$(date +%H:%M)" | dd of="$scratch/board/EXITINFO.BBS" bs=1 seek=421 conv=notrunc status=none

if [ $# -eq 0 ]; then set -- /G100 /L20 /T5; fi
status=0
(cd "$scratch/work" && "$root/build/cmake/kelvorin" "$scratch/board" "$@") || status=$?

cat <<MSG

The call wrote (exit code $status):
  accounts:   $scratch/work/Kelvorin.DAT
  daily log:  $scratch/work/Kelvorin.LOG
  drop files: $scratch/board/EXITINFO.BBS (read back by the board), $scratch/board/DORINFO1.DEF
MSG
exit "$status"
