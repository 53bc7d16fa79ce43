#!/usr/bin/env bash
# Fuzzing with libFuzzer: configures build-fuzz/ with clang and
# MOORKEEP_FUZZ (cmake/fuzz.cmake: one program per target, the runtime core
# and the game built with -fsanitize=fuzzer,address,undefined), builds the
# targets asked for and runs each for the given time. The saved inputs of
# tests/fuzz_regress/<target>/ seed the runs; new finds go to
# build-fuzz/corpus/<target>/, crashes to build-fuzz/artifacts/. Copy a
# crash into tests/fuzz_regress/<target>/ to keep it as a regression case
# (ctest replays that folder). The sound decoder's runs start from the ten
# sound files as well. libvorbisfile is the system's, not instrumented: the
# fuzzer sees no coverage inside it, only its crashes.
#
#   tools/fuzz.sh [seconds per target] [target ...]
#   targets: save_file_load number_text pen_path sound_file_decode (default: all)
# CMAKE_BUILD_PARALLEL_LEVEL sets the build's jobs (one per core otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(save_file_load number_text pen_path sound_file_decode)

out=$PWD/build-fuzz  # absolute: the save-file target works in a folder of its own
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}

# -O1 -g with the asserts on; no window, sound output, tests or benchmarks.
cmake -S . -B "$out" -DCMAKE_CXX_COMPILER="${CXX:-clang++}" -DCMAKE_BUILD_TYPE= \
      -DCMAKE_CXX_FLAGS="-O1 -g" -DMOORKEEP_FUZZ=ON -DMOORKEEP_DESKTOP=OFF \
      -DMOORKEEP_TESTS=OFF -DMOORKEEP_BENCH=OFF >/dev/null
programs=()
for t in "${targets[@]}"; do programs+=("fuzz_$t"); done
cmake --build "$out" -j "$jobs" --target "${programs[@]}"
mkdir -p "$out/artifacts"

status=0
for t in "${targets[@]}"; do
  corpus="$out/corpus/$t"
  mkdir -p "$corpus" "tests/fuzz_regress/$t"
  seeds=()
  options=()
  [ -f "fuzz/$t.dict" ] && options+=(-dict="$PWD/fuzz/$t.dict")
  if [ "$t" = sound_file_decode ]; then
    mkdir -p "$out/seeds/$t"
    cp assets/*.ogg "$out/seeds/$t/"
    seeds=("$out/seeds/$t")
    # No longer than the longest sound file: a longer input can decode to
    # millions of samples and slows every run to a crawl.
    options+=(-max_len=20000)
  fi
  echo "== $t: $seconds s"
  # -timeout: an input that takes longer than 10 s is a hang, and a find.
  if ! "$out/fuzz_$t" "$corpus" "$PWD/tests/fuzz_regress/$t" "${seeds[@]}" -max_total_time="$seconds" \
       -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${options[@]}" \
       -artifact_prefix="$out/artifacts/$t-" 2>&1 | tee "$out/$t.log" | grep -E '^(#|==|SUMMARY|fuzz check|stat::)' | tail -n 12; then
    :
  fi
  if grep -qE 'ERROR: libFuzzer|SUMMARY: (Address|UndefinedBehavior)|fuzz check failed' "$out/$t.log"; then
    echo "!! $t found a fault; see $out/$t.log and $out/artifacts/"
    status=1
  fi
done
exit $status
