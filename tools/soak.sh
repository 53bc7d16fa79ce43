#!/usr/bin/env bash
# The long soak: a million frames (or the number given) of scripted play on
# the headless backend, under AddressSanitizer and UndefinedBehaviorSanitizer,
# with the frame invariants checked in every frame.
#
#   tools/soak.sh [frames] [seed]       (defaults: 1000000 frames, seed 1987)
#
# Builds the sanitized soak into build-soak/ and runs it there; the save
# files go to a temporary folder of their own. A progress line (frames,
# games, seconds) every 5 s, then the summary. Needs what ./test.sh
# installs (GoogleTest).
set -euo pipefail
cd "$(dirname "$0")/.."

frames=${1:-1000000}
seed=${2:-1987}
folder=build-soak

cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOORKEEP_DESKTOP=OFF \
      -DMOORKEEP_BENCH=OFF >/dev/null
cmake --build "$folder" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}" --target soak_tests

echo "soak: $frames frames, seed $seed"
start=$(date +%s)
MOORKEEP_SOAK_FRAMES=$frames MOORKEEP_SOAK_SEED=$seed \
  "$folder/soak_tests" --gtest_filter='SoakTest.RoamingGamesKeepEveryInvariant'
echo "soak: passed in $(( $(date +%s) - start )) s"
