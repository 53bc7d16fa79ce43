#!/usr/bin/env bash
# Install what is missing, build into build/, start the game.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh moorkeep
if [ ! -x build/moorkeep ]; then
  echo "The desktop build is not there yet: build/moorkeep was not made." >&2
  exit 1
fi
exec build/moorkeep
