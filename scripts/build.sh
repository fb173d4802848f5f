#!/usr/bin/env bash
# Configures and builds every Halcyne target (VST3, LV2, Standalone, renderer, tests,
# benchmarks) in Release into build/ (or $HALCYNE_BUILD_DIR).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${HALCYNE_BUILD_DIR:-$ROOT/build}"
JOBS="${HALCYNE_JOBS:-$(nproc)}"

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$BUILD_DIR" -j "$JOBS"
