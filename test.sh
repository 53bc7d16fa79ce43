#!/usr/bin/env bash
# Install what the game and its tests need, build everything into build/,
# run every test (one group: ctest --test-dir build -L <label>).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh test
cd build
ctest --output-on-failure -j "$(nproc 2>/dev/null || echo 2)" --timeout 600
