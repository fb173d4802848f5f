#!/usr/bin/env bash
# Configures and builds Halcyne in Release into build/ (or $HALCYNE_BUILD_DIR):
#
#   scripts/build.sh [products|all] [CMAKE OPTIONS...]
#
#   products  (default) the VST3, LV2 and Standalone and the renderer: what scripts/install.sh
#             installs. A new build folder is configured without the tests and benchmarks, so
#             GoogleTest and Google Benchmark need not be installed; one that has them keeps them.
#   all       every target, the unit and host-level tests and the benchmarks included.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${HALCYNE_BUILD_DIR:-$ROOT/build}"
JOBS="${HALCYNE_JOBS:-$(nproc)}"
WHAT=products
case "${1:-}" in products|all) WHAT="$1"; shift ;; esac

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

if [ "$WHAT" = products ]; then
  first=()
  [ -f "$BUILD_DIR/CMakeCache.txt" ] || first=(-DHALCYNE_BUILD_TESTS=OFF -DHALCYNE_BUILD_BENCHMARKS=OFF)
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release "${first[@]}" "$@"
  cmake --build "$BUILD_DIR" -j "$JOBS" --target Halcyne_VST3 Halcyne_LV2 Halcyne_Standalone halcyne-render
else
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release \
        -DHALCYNE_BUILD_TESTS=ON -DHALCYNE_BUILD_BENCHMARKS=ON "$@"
  cmake --build "$BUILD_DIR" -j "$JOBS"
fi
