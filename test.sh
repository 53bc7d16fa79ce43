#!/usr/bin/env bash
# Install what the game and its tests need, build everything into build/,
# run every test. One group only: ctest --test-dir build -L <group>, with the
# groups unit, game, desktop, faults, fuzz, threads, e2e, soak.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh test
cd build
ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" --timeout 600
