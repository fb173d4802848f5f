#!/usr/bin/env bash
# Builds the DSP, the engine and the tests that need no plug-in frame for ARM64 (the portable
# kernels, contraction off, as an ARM64 build of the plug-in has them) and runs them under
# QEMU's user-mode emulator: the kernels' scalar and batched results, our own math functions
# against their references, and the golden renders replayed through the engine against the
# stored results, with the tolerances they have on x86-64.
#
# usage: test-arm64.sh [BUILD_DIR] [JUCE_MODULE_DIRS, colon-separated] [TEST ARGUMENTS...]
#        default: build-arm64/ and Debian's JUCE; the folder that holds juce_core is used
#
# Only juce_core and juce_audio_basics are compiled, so no ARM64 system library is needed:
# GoogleTest builds from Debian's sources in /usr/src/googletest, and zlib (which Debian's
# juce_core links instead of its own copy) from Debian's source package, unpacked once into
# the build folder.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$(mkdir -p "${1:-$ROOT/build-arm64}" && cd "${1:-$ROOT/build-arm64}" && pwd)"
JUCE_MODULES=""
IFS=: read -ra JUCE_DIRS <<< "${2:-/usr/share/juce/modules}"
for dir in "${JUCE_DIRS[@]}"; do
  if [ -f "$dir/juce_core/juce_core.cpp" ]; then JUCE_MODULES="$dir"; break; fi
done
JOBS="${HALCYNE_JOBS:-2}"

bash "$ROOT/scripts/setup.sh" build test arm64
if [ -z "$JUCE_MODULES" ]; then
  echo "test-arm64: no juce_core in ${2:-/usr/share/juce/modules}" >&2
  exit 2
fi

ZLIB_DIR="$BUILD_DIR/zlib-source"
if [ ! -f "$ZLIB_DIR/zlib.h" ]; then
  rm -rf "$BUILD_DIR/zlib-download" "$ZLIB_DIR"
  mkdir -p "$BUILD_DIR/zlib-download"
  # Debian's source of the zlib its juce_core is built against; needs a deb-src entry.
  (cd "$BUILD_DIR/zlib-download" && apt-get source -qq zlib >/dev/null)
  mv "$(find "$BUILD_DIR/zlib-download" -mindepth 2 -maxdepth 2 -name zlib.h -printf '%h\n' | head -n1)" "$ZLIB_DIR"
  rm -rf "$BUILD_DIR/zlib-download"
fi

cmake -S "$ROOT/tests/arm64" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/Aarch64LinuxToolchain.cmake" \
      -DHALCYNE_ZLIB_SOURCE_DIR="$ZLIB_DIR" -DHALCYNE_JUCE_MODULES_DIR="$JUCE_MODULES" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" >/dev/null

qemu-aarch64 -L /usr/aarch64-linux-gnu "$BUILD_DIR/halcyne_arm64_tests" "${@:3}"
