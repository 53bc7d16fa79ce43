#!/usr/bin/env bash
# Builds the program and the measuring tool, then measures the program
# under Xvfb: start-up, CPU share in the menu and the frame loop (also by
# thread name), memory, key-to-picture time.
#
#   tools/measure_desktop.sh [build folder] [seconds]   (build-measure/, 10 s)
#
# Needs what the game needs and Xvfb, and installs what is missing of them
# (scripts/setup.sh measure); no GoogleTest. A new build folder is made for
# playing only (tests and benchmarks off); one that is already there keeps
# its options.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-measure}
scripts/setup.sh measure
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" >/dev/null
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOORKEEP_DESKTOP=ON \
        -DMOORKEEP_TESTS=OFF -DMOORKEEP_BENCH=OFF -DMOORKEEP_FUZZ=OFF >/dev/null
fi
echo "Building $build/moorkeep and $build/measure_desktop" >&2
cmake --build "$build" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}" \
      --target moorkeep measure_desktop >/dev/null
exec "$build/measure_desktop" "$build/moorkeep" "${2:-10}"
