#!/usr/bin/env bash
# Fuzzing with libFuzzer: builds one program per target with clang++
# (-fsanitize=fuzzer,address,undefined) into build-fuzz/ and runs each for
# the given time. The saved inputs of tests/fuzz_regress/<target>/ seed the
# runs; new finds go to build-fuzz/corpus/<target>/, crashes to
# build-fuzz/artifacts/. Copy a crash into tests/fuzz_regress/<target>/ to
# keep it as a regression case (ctest replays that folder). The sound
# decoder's runs start from the ten sound files as well. libvorbisfile is
# the system's, not instrumented: the fuzzer sees no coverage inside it,
# only its crashes.
#
#   tools/fuzz.sh [seconds per target] [target ...]
#   targets: save_file_load number_text pen_path sound_file_decode (default: all)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(save_file_load number_text pen_path sound_file_decode)

out=$PWD/build-fuzz  # absolute: the save-file target works in a folder of its own
cxx=${CXX:-clang++}
flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined
       -fno-sanitize-recover=all -Iplatform -Iplatform/desktop -Igame -Ifuzz -I"$out/generated")
jobs=$(nproc 2>/dev/null || echo 2)

mkdir -p "$out/obj" "$out/generated" "$out/artifacts"
if [ ! -f "$out/generated/font_8x8.h" ]; then
  cmake -DOUTPUT="$out/generated/font_8x8.h" -DGZIP="$(command -v gzip)" -P cmake/font.cmake
fi

# The runtime core, the game and the target bodies, instrumented for coverage.
objects=()
stale=()
for src in platform/*.cpp platform/desktop/ogg_decode.cpp game/*.cpp fuzz/targets.cpp; do
  obj="$out/obj/$(echo "$src" | tr / _).o"
  objects+=("$obj")
  if [ ! -f "$obj" ] || [ "$src" -nt "$obj" ] ||
     [ -n "$(find platform game fuzz -name '*.h' -newer "$obj" | head -1)" ]; then
    stale+=("$src" "$obj")
  fi
done
if [ ${#stale[@]} -gt 0 ]; then
  printf '%s\n' "${stale[@]}" | xargs -P "$jobs" -n 2 sh -c \
    'exec "$0" '"${flags[*]}"' -fsanitize=fuzzer-no-link -c "$1" -o "$2"' "$cxx"
fi

for t in "${targets[@]}"; do
  "$cxx" "${flags[@]}" -fsanitize=fuzzer -DFUZZ_TARGET="$t" fuzz/entry.cpp "${objects[@]}" \
    $(pkg-config --libs vorbisfile) -lpthread -o "$out/fuzz_$t"
done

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
