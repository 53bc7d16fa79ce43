#!/usr/bin/env bash
# Builds the program and the measuring tool, then measures the program
# under Xvfb: start-up, CPU share in the menu and the frame loop (also by
# thread name), memory, key-to-picture time.
# Usage: tools/measure_desktop.sh [build folder] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" --target moorkeep measure_desktop >/dev/null
exec "$build/measure_desktop" "$build/moorkeep" "${2:-10}"
