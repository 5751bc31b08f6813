#!/usr/bin/env bash
# Sets up, builds and runs Lumeto on the shipped demo game, or on the game folder given.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# A game folder given relative to where the command was typed.
given=""
if [ $# -gt 0 ]; then
  given="$1"
  shift
  case "$given" in /*) ;; *) given="$PWD/$given" ;; esac
fi
cd "$root"
scripts/setup.sh
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMETO_TESTS=OFF -DLUMETO_BENCH=OFF -DLUMETO_FUZZ=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"
game="${given:-$root/$build/demo/game}"
game="$(cd "$game" 2>/dev/null && pwd || echo "$game")"
cd "$game" 2>/dev/null || { echo "run: no game folder at $game" >&2; exit 1; }
exec "$root/$build/app/lumeto" "$@"
