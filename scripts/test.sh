#!/usr/bin/env bash
# Sets up, checks the layers of the include lines, builds with AddressSanitizer +
# UndefinedBehaviorSanitizer, checks the naming rule and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=build/asan
scripts/check_layers.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMETO_SANITIZE=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)"
scripts/check_naming.sh "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$build" --output-on-failure --no-tests=error --parallel "$(nproc)"
