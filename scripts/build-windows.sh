#!/usr/bin/env bash
# Cross-builds Halcyne for Windows x86-64 on Debian, into build-windows/ (or the folder given):
#
#   scripts/build-windows.sh [BUILD_DIR] [CMAKE OPTIONS...]
#
# Products: BUILD_DIR/Halcyne_artefacts/Release/VST3/Halcyne.vst3 (the bundle a Windows host
# loads), BUILD_DIR/bin/halcyne-render.exe and BUILD_DIR/tests/halcyne_tests.exe, all linked
# statically so that they need nothing beyond Windows' own DLLs.
#
# Debian's JUCE leaves out the libpng and libjpeg it bundles (it uses the system's), and apt has
# no MinGW build of either: they are cross-built once from Debian's own source packages into
# BUILD_DIR/deps, and so is GoogleTest from its packaged sources. For the source packages,
# scripts/setup.sh adds a deb-src entry for the machine's own archive as a sources file of its own.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$ROOT/build-windows}"
[ $# -gt 0 ] && shift
mkdir -p "$BUILD_DIR"
BUILD_DIR="$(cd "$BUILD_DIR" && pwd)"
JOBS="${HALCYNE_JOBS:-$(nproc)}"
TOOLCHAIN="$ROOT/cmake/MinGW-w64-x86_64.cmake"
DEPS="$BUILD_DIR/deps"
PREFIX="$DEPS/prefix"

bash "$ROOT/scripts/setup.sh" windows

# --- Source packages (setup's windows group added the deb-src entry) ------------------------
# Unpacks Debian's source of PACKAGE into $DEPS/src once; prints its folder.
fetch_source() {
  local package="$1" folder
  folder="$(find "$DEPS/src" -mindepth 1 -maxdepth 1 -type d -name "${2}-*" 2>/dev/null | head -n1)"
  if [ -z "$folder" ]; then
    mkdir -p "$DEPS/src"
    (cd "$DEPS/src" && apt-get source -qq "$package" >&2)
    folder="$(find "$DEPS/src" -mindepth 1 -maxdepth 1 -type d -name "${2}-*" | head -n1)"
  fi
  echo "$folder"
}

# Configures, builds and installs one CMake project of the sources into $PREFIX.
cross_build() {
  local name="$1" source="$2"; shift 2
  cmake -S "$source" -B "$DEPS/build-$name" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DHALCYNE_WINDOWS_DEPS_PREFIX="$PREFIX" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" \
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" >/dev/null
  cmake --build "$DEPS/build-$name" -j "$JOBS" >/dev/null
  cmake --install "$DEPS/build-$name" >/dev/null
}

mkdir -p "$PREFIX"
if [ ! -f "$PREFIX/lib/libpng16.a" ]; then
  echo "build-windows: cross-building libpng from Debian's source"
  cross_build libpng "$(fetch_source libpng1.6 libpng1.6)" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a
fi
if [ ! -f "$PREFIX/lib/libjpeg.a" ]; then
  echo "build-windows: cross-building libjpeg-turbo from Debian's source"
  # Without the NASM-built SIMD code: JUCE decodes a JPEG only when a host hands it one.
  JPEG_SOURCE="$(fetch_source libjpeg-turbo libjpeg-turbo)"
  cross_build libjpeg "$JPEG_SOURCE" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF
  # JUCE includes the library's internal header too, as Debian's own package installs it.
  cp "$JPEG_SOURCE/jpegint.h" "$PREFIX/include/"
  # JUCE includes the headers inside a namespace of its own, after windows.h, and names
  # that namespace's boolean: declare it there whatever was read before (the same unsigned char
  # the library was built with).
  sed -i -e '/#ifndef __RPCNDR_H__/{N;N;s/#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' \
      "$PREFIX/include/jconfig.h"
  grep -q '^typedef unsigned char boolean;' "$PREFIX/include/jconfig.h"
fi
if [ ! -f "$PREFIX/lib/libgtest.a" ]; then
  echo "build-windows: cross-building GoogleTest from its packaged sources"
  cross_build googletest /usr/src/googletest -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF
fi

# xsimd is headers only, the same for every target; the build machine's copy is used, in a folder
# of its own so that no other build-machine header comes with it.
if [ ! -f "$PREFIX/include/xsimd/xsimd.hpp" ]; then
  mkdir -p "$PREFIX/include"
  cp -r "$(dirname "$(dpkg -L libxsimd-dev | grep -m1 '/xsimd/xsimd.hpp$')")" "$PREFIX/include/"
fi

# --- Halcyne ---------------------------------------------------------------------------------
# The packaged JUCE's CMake files sit under the build machine's multiarch folder, where a search
# for Windows packages does not look; its juceaide is a build-machine program, as it must be.
JUCE_CONFIG="$(dpkg -L juce-modules-source | grep -m1 '/JUCEConfig.cmake$')"

export CCACHE_BASEDIR="$ROOT" CCACHE_NOHASHDIR=1
cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$TOOLCHAIN" -DHALCYNE_WINDOWS_DEPS_PREFIX="$PREFIX" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$PREFIX" -DJUCE_DIR="$(dirname "$JUCE_CONFIG")" \
      -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include \
      -DHALCYNE_BUILD_TESTS=ON -DHALCYNE_BUILD_BENCHMARKS=OFF "$@"
cmake --build "$BUILD_DIR" -j "$JOBS" --target Halcyne_VST3 halcyne-render halcyne_tests halcyne_host_tests
