#!/usr/bin/env bash
# Shared set-up for play.sh and test.sh: install what is missing, then build.
# Usage: scripts/setup.sh [target]   (default: everything)
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian packages the build, the tests and the sound tools need.
PACKAGES=(
  build-essential cmake pkg-config
  libglew-dev freeglut3-dev libgl-dev libx11-dev
  libopenal-dev libvorbis-dev
  zenity console-data
  libgtest-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick
  sox libsox-fmt-all
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" ${1:+--target "$1"}
