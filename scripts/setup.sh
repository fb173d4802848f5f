#!/usr/bin/env bash
# Installs the system packages for what you are about to do, by group:
#
#   scripts/setup.sh [GROUP...]      default: build
#
#   build     compile the plug-ins, the Standalone and the renderer
#   test      the unit and host-level tests and the benchmarks (GoogleTest, Google Benchmark,
#             a virtual display for the editor tests), and ccache for the rebuilds that follow
#   arm64     the cross compiler and QEMU's user-mode emulator of scripts/check-arm64.sh and
#             scripts/test-arm64.sh, and a deb-src entry for the machine's archive (the ARM64
#             run builds Debian's zlib from its source package)
#   windows   the MinGW-w64 cross compilers, zlib for them and Wine of scripts/build-windows.sh
#             and scripts/test-windows.sh, and the deb-src entry (the Windows build cross-builds
#             Debian's libpng and libjpeg-turbo from their source packages)
#   package   the Debian package and its checks (scripts/package.sh)
#   fuzz      clang and libFuzzer (scripts/fuzz.sh)
#   smoke     clicking through the Standalone (scripts/standalone-smoke.sh)
#   all       every group
#
# Each script installs the groups it needs. Idempotent; runs as root or through sudo.
set -euo pipefail

# What the build compiles against. JUCE comes from Debian's juce-modules-source; the headers that
# its modules include are listed here, because the build needs them whatever that package
# depends on. Not listed because the build never uses them: WebKit and GTK
# (JUCE_WEB_BROWSER=0), curl (JUCE_USE_CURL=0), OpenGL, JACK, fontconfig and lv2-dev (JUCE
# carries its own LV2 headers). juce-modules-source itself still depends on the WebKit, GTK,
# curl and OpenGL headers, so apt brings those in with it.
BUILD=(
  build-essential cmake pkg-config
  juce-modules-source                                   # the JUCE modules and their CMake support
  libxsimd-dev                                          # the DSP kernels' batch types
  libflac-dev libvorbis-dev libogg-dev                  # Debian's JUCE decodes through the system codecs
  libpng-dev libjpeg-dev zlib1g-dev                     # ...and images and compression
  libfreetype-dev                                       # juce_graphics: font rendering
  libasound2-dev                                        # juce_audio_devices: ALSA for the Standalone
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev  # juce_gui_basics: the X11 headers it includes
  libxrender-dev libxcomposite-dev libxcursor-dev
)
TEST=(libgtest-dev libbenchmark-dev xvfb xauth ccache)
ARM64=(g++-aarch64-linux-gnu qemu-user dpkg-dev)
# The MinGW compilers with the posix thread model (std::thread), zlib for them, Wine, and what
# cross-builds the image libraries from Debian's source packages and GoogleTest from its sources.
WINDOWS=(cmake ninja-build dpkg-dev juce-modules-source libxsimd-dev libgtest-dev python3
         g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev wine64
         xvfb xauth)
PACKAGE=(dpkg-dev help2man lintian desktop-file-utils)
FUZZ=(clang libclang-rt-14-dev)
SMOKE=(xvfb xauth xdotool imagemagick)

[ $# -gt 0 ] || set -- build
wanted=()
sources=0
for group in "$@"; do
  case "$group" in
    build)   wanted+=("${BUILD[@]}") ;;
    test)    wanted+=("${TEST[@]}") ;;
    arm64)   wanted+=("${ARM64[@]}"); sources=1 ;;
    windows) wanted+=("${WINDOWS[@]}"); sources=1 ;;
    package) wanted+=("${PACKAGE[@]}") ;;
    fuzz)    wanted+=("${FUZZ[@]}") ;;
    smoke)   wanted+=("${SMOKE[@]}") ;;
    all)     wanted+=("${BUILD[@]}" "${TEST[@]}" "${ARM64[@]}" "${WINDOWS[@]}" "${PACKAGE[@]}" "${FUZZ[@]}" "${SMOKE[@]}"); sources=1 ;;
    *) echo "setup: unknown group '$group' (build, test, arm64, windows, package, fuzz, smoke, all)" >&2; exit 2 ;;
  esac
done

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

# A deb-src twin of each deb entry of the machine's own archive, in a file of its own, so that
# `apt-get source` finds the same versions the binary packages come from.
if [ "$sources" -eq 1 ]; then
  source_list=/etc/apt/sources.list.d/halcyne-deb-src.sources
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    entries="$(sed -e 's/^Types:.*$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources)"
  else
    source_list=/etc/apt/sources.list.d/halcyne-deb-src.list
    entries="$(grep -E '^deb ' /etc/apt/sources.list 2>/dev/null | sed -e 's/^deb /deb-src /' || true)"
  fi
  if [ -z "$entries" ]; then
    echo "setup: no apt sources to add deb-src entries for" >&2
    exit 1
  fi
  if [ ! -f "$source_list" ] || [ "$(cat "$source_list")" != "$entries" ]; then
    echo "setup: adding $source_list"
    printf '%s\n' "$entries" | $SUDO tee "$source_list" >/dev/null
    $SUDO apt-get update -qq
  fi
fi

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    case " ${missing[*]-} " in *" $p "*) ;; *) missing+=("$p") ;; esac
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: $* packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
