#!/usr/bin/env bash
# Runs one test program in a home of its own, so tests that write user files
# (settings, saves, lock files, logs in the current folder) never meet
# another test running in parallel. The scratch folder goes after a passing
# run; after a failing one it stays, and the last line says where.
set -u
scratch="$(mktemp -d "${TMPDIR:-/tmp}/lumeto-test.XXXXXX")"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
export XDG_RUNTIME_DIR="$scratch/run" XDG_DOCUMENTS_DIR="$scratch/home/Documents" LUMETO_TEST_SCRATCH="$scratch/work"
# The headless backend, and SDL's dummy drivers for the tests that open SDL.
export LUMETO_BACKEND="${LUMETO_BACKEND:-headless}" SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
# Temporary files too, so two runs on one machine never share a name.
export TMPDIR="$scratch/tmp" TEST_TMPDIR="$scratch/tmp/"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$LUMETO_TEST_SCRATCH" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
cd "$LUMETO_TEST_SCRATCH" && "$@"
status=$?
if [ "$status" -eq 0 ]; then
    rm -rf "$scratch"
else
    echo "run_isolated.sh: exit code $status; the scratch folder is kept: $scratch" >&2
fi
exit $status
