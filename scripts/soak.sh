#!/usr/bin/env bash
# The soak: ten minutes of varied audio per sample rate (44.1, 48 and 96 kHz) through every
# stage at its most extreme setting, in every stage order, with the reverb and with the shimmer,
# then 30 s of silence for the tail. Fails on any non-finite sample, a peak above the bound or
# a tail that grows. Not part of the default test run (the test is disabled there).
#
#   scripts/soak.sh                                  the full soak
#   HALCYNE_SOAK_SECONDS=60 scripts/soak.sh          one minute per rate
#   HALCYNE_SOAK_RATES=96000 scripts/soak.sh         one rate
#
# Builds halcyne_tests in build/ (or $HALCYNE_BUILD_DIR), Release.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${HALCYNE_BUILD_DIR:-$ROOT/build}"
JOBS="${HALCYNE_JOBS:-2}"
export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

bash "$ROOT/scripts/setup.sh" build test

if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$BUILD_DIR" --target halcyne_tests -j "$JOBS"

start=$(date +%s)
"$BUILD_DIR/tests/halcyne_tests" --gtest_also_run_disabled_tests --gtest_filter='Soak.*'
echo "soak: done in $(( $(date +%s) - start )) s"
