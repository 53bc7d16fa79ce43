#!/usr/bin/env bash
# Shared set-up for play.sh and test.sh: install what is missing, configure
# build/ and build.
#
#   scripts/setup.sh play [target]   what the game needs to build and run;
#                                    tests and benchmarks off
#   scripts/setup.sh test [target]   that, and what the tests, benchmarks and
#                                    fuzzers need; tests and benchmarks on
#   scripts/setup.sh measure         what the game needs, and Xvfb, for
#                                    tools/measure_desktop.sh (no build)
#   scripts/setup.sh sounds          SoX only, for assets/make_sounds.sh (no build)
#
# Both builds share build/, so each sets every option itself. With the tests
# off, build/ lists one test only, which fails and says so: the test
# programs of an earlier test build are never run as if they were current.
set -euo pipefail
cd "$(dirname "$0")/.."

# Debian packages, no name tied to one compiler version.
PLAY_PACKAGES=(
  build-essential cmake pkg-config
  libglew-dev freeglut3-dev libgl-dev libx11-dev libx11-xcb-dev
  libopenal-dev libvorbis-dev
  zenity
  seabios  # the 8 x 8 font is read from its VGA BIOS images
)
TEST_PACKAGES=(
  libgtest-dev libbenchmark-dev
  xvfb xdotool imagemagick  # the real program under Xvfb
  clang libclang-rt-dev     # the fuzzers (tools/fuzz.sh)
  clang-format              # the code's style (.clang-format)
)
# tools/measure_desktop.sh: the game's own packages and an X server.
MEASURE_PACKAGES=(xvfb)
SOUND_PACKAGES=(sox libsox-fmt-base)

install_missing() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

what=${1:-}
target=${2:-}
case "$what" in
  play)
    install_missing "${PLAY_PACKAGES[@]}"
    options=(-DMOORKEEP_TESTS=OFF -DMOORKEEP_BENCH=OFF) ;;
  test)
    install_missing "${PLAY_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    options=(-DMOORKEEP_TESTS=ON -DMOORKEEP_BENCH=ON) ;;
  measure)
    install_missing "${PLAY_PACKAGES[@]}" "${MEASURE_PACKAGES[@]}"
    exit 0 ;;
  sounds)
    install_missing "${SOUND_PACKAGES[@]}"
    exit 0 ;;
  *)
    echo "usage: scripts/setup.sh play|test [target]  or  scripts/setup.sh measure|sounds" >&2
    exit 2 ;;
esac

jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOORKEEP_DESKTOP=ON -DMOORKEEP_FUZZ=OFF \
      "${options[@]}" >/dev/null
cmake --build build -j "$jobs" ${target:+--target "$target"}
