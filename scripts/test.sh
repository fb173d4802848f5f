#!/usr/bin/env bash
# The whole test suite on a fresh machine, or after scripts/install.sh: installs what the build,
# the tests, the ARM64 and Windows runs and the package need, builds every target in Release
# (what the install command built is reused), checks the bundles for undefined symbols and runs
# all tests (unit tests and the host-level tests that load the built VST3 and LV2 bundles), then
# the ARM64 run under QEMU, then the Windows build (build-windows/) with its tests under Wine,
# then builds the Debian package and checks it from the outside.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${HALCYNE_BUILD_DIR:-$ROOT/build}"

bash "$ROOT/scripts/setup.sh" build test arm64 windows package
bash "$ROOT/scripts/build.sh" all
bash "$ROOT/scripts/check-bundles.sh" "$BUILD_DIR"

# Tests that open windows run under a virtual display. The package tests run last, against the
# package built from this build.
cd "$BUILD_DIR"
xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure -j 2 -LE 'package|arm64'

# The DSP, the engine and the golden renders built for ARM64 and run under QEMU.
ctest --output-on-failure -L arm64

# The Windows VST3, renderer and tests, cross-built and run under Wine.
bash "$ROOT/scripts/test-windows.sh" "$BUILD_DIR"
bash "$ROOT/scripts/package.sh"
xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure -L package
