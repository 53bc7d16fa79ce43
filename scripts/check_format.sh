#!/usr/bin/env bash
# Fails, naming them, when C++ files differ from what clang-format makes of
# them in the code's style (.clang-format). The files: git's tracked *.cpp
# and *.h, or, outside a git checkout, those found outside build folders.
# Needs no build: ctest runs it as the test "format".
#
#   scripts/check_format.sh           (clang-format -i FILE puts one right)
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null; then
  echo "clang-format is not installed (./test.sh installs it)" >&2
  exit 1
fi

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
else
  mapfile -d '' files < <(find . \( -path './build*' -o -path './.?*' \) -prune -o \
                                \( -name '*.cpp' -o -name '*.h' \) -type f -print0)
fi

present=()
for f in "${files[@]}"; do [ -f "$f" ] && present+=("$f"); done  # removed, not yet committed
files=("${present[@]}")
[ ${#files[@]} -gt 0 ] || { echo "no C++ file found" >&2; exit 1; }

# One clang-format for all: it names each file it would change in a line
# "FILE:LINE:COLUMN: error: code should be clang-formatted".
if report=$(clang-format --style=file --dry-run -Werror --ferror-limit=1 "${files[@]}" 2>&1); then
  echo "${#files[@]} files in the code's style"
  exit 0
fi
differ=$(printf '%s\n' "$report" | sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ -z "$differ" ]; then
  printf '%s\n' "$report" >&2  # clang-format's own failure
  exit 1
fi
echo "not in the code's style (clang-format -i FILE puts one right):" >&2
printf '%s\n' "$differ" | sed 's/^/  /' >&2
exit 1
