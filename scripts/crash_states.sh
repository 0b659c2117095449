#!/usr/bin/env bash
# The power-cut test at length: every cut of every call, with many more
# mixtures of what a cut keeps than the test suite builds.
# Usage: scripts/crash_states.sh [mixtures per cut, default 200] [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${2:-build/cmake}"
KELVORIN_CRASH_VARIANTS="${1:-200}" "$build_dir/kelvorin_tests" --gtest_filter='CrashStatesTest.*'
