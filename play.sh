#!/usr/bin/env bash
# Install what the game needs, build it into build/ (no tests), start it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh play moorkeep
if [ ! -x build/moorkeep ]; then
  echo "The desktop build is not there yet: build/moorkeep was not made." >&2
  exit 1
fi
exec build/moorkeep
