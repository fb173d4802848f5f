#!/usr/bin/env bash
# Builds the Debian package build/halcyne_<version>_<arch>.deb (or in $HALCYNE_BUILD_DIR) from a
# Release build: configures and builds what the package holds when needed, makes the man pages,
# the copyright file and the changelog, runs CPack's DEB generator and checks the package with
# lintian (errors fail the script; warnings are printed). The version is the project version in
# CMakeLists.txt.
#
# scripts/package-test.sh checks the package from the outside (ctest -L package runs it).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${HALCYNE_BUILD_DIR:-$ROOT/build}"
JOBS="${HALCYNE_JOBS:-$(nproc)}"

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1

# What packaging needs beyond the build: dpkg-shlibdeps (dpkg-dev) reads the dependencies from the
# binaries, help2man makes the renderer's man page from its --help, lintian checks the result and
# desktop-file-validate checks the menu entry.
bash "$ROOT/scripts/setup.sh" build package

cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j "$JOBS" --target \
    Halcyne_VST3 Halcyne_LV2 Halcyne_Standalone halcyne-render halcyne-package-docs

DEB_NAME="$(sed -n 's/^set(CPACK_DEBIAN_FILE_NAME "\(.*\)")$/\1/p' "$BUILD_DIR/CPackConfig.cmake")"
if [ -z "$DEB_NAME" ]; then
    echo "package: no CPACK_DEBIAN_FILE_NAME in $BUILD_DIR/CPackConfig.cmake" >&2
    exit 1
fi
DEB="$BUILD_DIR/$DEB_NAME"
rm -f "$DEB"

(cd "$BUILD_DIR" && cpack -G DEB -C Release)

if [ ! -f "$DEB" ]; then
    echo "package: CPack did not write $DEB" >&2
    exit 1
fi

echo
echo "package: $DEB"
dpkg-deb --info "$DEB"

echo
echo "package: lintian"
if ! lintian --fail-on error "$DEB"; then
    echo "package: lintian reports errors" >&2
    exit 1
fi
echo "package: lintian found no errors"
