#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Tarnbeck three times and runs every test:
#   build-test/  warnings as errors, all tests
#   build-asan/  AddressSanitizer + UBSan, all tests but the long end-to-end runs
#   build-tsan/  ThreadSanitizer, the same
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh

jobs=$(nproc)

configure_and_test() {
  local dir=$1 sanitize=$2 exclude=$3
  echo "=== $dir (sanitize: ${sanitize:-none}) ==="
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNBECK_WERROR=ON \
    -DTARNBECK_SANITIZE="$sanitize"
  cmake --build "$dir" -j "$jobs"
  local args=(--test-dir "$dir" --output-on-failure -j "$jobs")
  [ -n "$exclude" ] && args+=(-LE "$exclude")
  ctest "${args[@]}"
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

configure_and_test build-test "" ""
configure_and_test build-asan address long
configure_and_test build-tsan thread long
