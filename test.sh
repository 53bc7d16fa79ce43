#!/usr/bin/env bash
# Install what the game and its tests need, build everything into build/,
# run the tests. Arguments go to ctest, so one group or one test is
#   ./test.sh -L game          (groups: unit, game, desktop, faults, fuzz,
#   ./test.sh -R FrameSections  threads, e2e, soak, format; -N lists without running)
# A run that finds no test fails. Each test has its own time limit (60 s
# unless cmake/ gives it more); CMAKE_BUILD_PARALLEL_LEVEL sets the build's
# jobs.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh test
cd build
exec ctest --output-on-failure --no-tests=error -j "$(nproc 2>/dev/null || echo 2)" "$@"
