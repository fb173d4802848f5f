#!/usr/bin/env bash
# Installs every system package Halcyne's build, tests and tools need.
# Idempotent; runs as root or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git ccache
  juce-modules-source lv2-dev
  libflac-dev libvorbis-dev libogg-dev libasound2-dev libfreetype-dev libfontconfig1-dev
  libcurl4-gnutls-dev libgtk-3-dev libwebkit2gtk-4.0-dev libgl-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
  libjpeg-dev libpng-dev zlib1g-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libxsimd-dev
  clang libclang-rt-14-dev
  g++-aarch64-linux-gnu
  xvfb xauth xdotool imagemagick x11-apps
  sox
)

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
