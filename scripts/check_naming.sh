#!/usr/bin/env bash
# Holds the naming rule of the README's contributing notes with clang-tidy's
# readability-identifier-naming (.clang-tidy) over the libraries, the tools
# and the program. Takes the build folder whose compile_commands.json to use.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/asan}"
tidy="$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)"
if [ -z "$tidy" ]; then
  echo "naming: run-clang-tidy is missing (scripts/setup.sh installs clang-tidy)" >&2
  exit 1
fi
root="$PWD"
if ! "$tidy" -p "$build" -j "$(nproc)" -quiet \
    "$root/(engine|shell|graphics|sound|mahjong|resources|platform|tools|app)/" >"$build/naming.log" 2>&1; then
  sed 's/\x1b\[[0-9;]*m//g' "$build/naming.log" | grep -E 'error:|warning:' | sort -u >&2
  echo "naming: names above break the rule (see README, Contributing)" >&2
  exit 1
fi
