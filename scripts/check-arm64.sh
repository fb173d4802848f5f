#!/usr/bin/env bash
# Compiles the DSP and the engine for ARM64 with a cross compiler, as a build there would:
# the portable kernels only (the x86 kernel files are left out), contraction off. The objects
# are thrown away; this only checks that the portable path still compiles.
#
# usage: check-arm64.sh [CROSS_CXX] [JUCE_MODULE_DIRS, colon-separated]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CROSS_CXX="${1:-aarch64-linux-gnu-g++}"
IFS=: read -ra JUCE_DIRS <<< "${2:-/usr/share/juce/modules}"

INCLUDES=(-I"$ROOT/source/audio")
for dir in "${JUCE_DIRS[@]}"; do INCLUDES+=(-I"$dir"); done

# The default cross compiler and the JUCE headers come from Debian; a compiler given by path is the
# caller's.
if [ -z "${1:-}" ]; then
  bash "$ROOT/scripts/setup.sh" build arm64
fi
if ! command -v "$CROSS_CXX" >/dev/null; then
  echo "check-arm64: no $CROSS_CXX" >&2
  exit 2
fi

OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT

mapfile -t SOURCES < <(find "$ROOT/source/audio" -name '*.cpp' \
                         ! -name 'KernelsAvx2.cpp' ! -name 'KernelsAvx512.cpp' | sort)

compile() {
  "$CROSS_CXX" -std=c++17 -O2 -ffp-contract=off -Wall -Wextra "${INCLUDES[@]}" \
    -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -c "$1" -o "$OUT/$(basename "$1").o"
}

failed=0
for source in "${SOURCES[@]}"; do
  if ! compile "$source"; then
    echo "check-arm64: $source does not compile for ARM64" >&2
    failed=1
  fi
done

[ "$failed" -eq 0 ] && echo "check-arm64: ${#SOURCES[@]} files compile for ARM64 with $CROSS_CXX"
exit "$failed"
