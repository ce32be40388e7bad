#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Tarnbeck three times and runs every test:
#   build-package/  the Debian package (tools/package.sh), for the test that installs it
#   build-test/  warnings as errors, all tests, the package's among them
#   build-asan/  AddressSanitizer + UBSan, all tests but the long end-to-end runs and the window
#   build-tsan/  ThreadSanitizer, the same
#   build-fuzz/  clang, libFuzzer: each fuzz target runs for a bounded time (TARNBECK_FUZZ_SECONDS, 60)
#   build-windows/  mingw-w64 for Windows (tools/build-windows.sh), its tests run under Wine
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh

jobs=$(nproc)

configure_and_test() {
  local dir=$1 sanitize=$2 exclude=$3
  shift 3  # the rest: more options for cmake
  echo "=== $dir (sanitize: ${sanitize:-none}) ==="
  # The window is built and tested once, without sanitizers: Qt's own libraries are not built
  # with them, and would only bring reports that are not ours.
  local window=ON
  [ -n "$sanitize" ] && window=OFF
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNBECK_WERROR=ON \
    -DTARNBECK_SANITIZE="$sanitize" -DTARNBECK_WINDOW="$window" "$@"
  cmake --build "$dir" -j "$jobs"
  local args=(--test-dir "$dir" --output-on-failure -j "$jobs")
  [ -n "$exclude" ] && args+=(-LE "$exclude")
  ctest "${args[@]}"
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

tools/package.sh
configure_and_test build-test "" "" -DTARNBECK_DEB="$(echo "$PWD"/build-package/tarnbeck_*.deb)"
configure_and_test build-asan address long
configure_and_test build-tsan thread long

# Each fuzz target starts from its seeds in fuzz/corpus/<target>/ and from what earlier runs kept in
# build-fuzz/corpus/<target>/; an input that breaks it is saved under build-fuzz/artifacts/.
fuzz_all() {
  local dir=build-fuzz seconds=${TARNBECK_FUZZ_SECONDS:-60} failed=0
  echo "=== $dir (libFuzzer, ${seconds} s a target) ==="
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DTARNBECK_FUZZ=ON -DTARNBECK_WERROR=OFF -DTARNBECK_WINDOW=OFF
  local targets
  mapfile -t targets < "$dir/fuzz/fuzzers.txt"
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}"
  mkdir -p "$dir/artifacts"
  for target in "${targets[@]}"; do
    local corpus=$dir/corpus/$target log=$dir/$target.log
    local seeds=()
    mkdir -p "$corpus"
    [ -d "fuzz/corpus/$target" ] && seeds=("fuzz/corpus/$target")
    if "$dir/fuzz/$target" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -artifact_prefix="$dir/artifacts/$target-" >"$log" 2>&1; then
      echo "$target: ok, $(grep -o 'Done [0-9]* runs' "$log" | tail -1 | cut -d' ' -f2) runs," \
        "$(grep -o 'cov: [0-9]*' "$log" | tail -1), corpus $(find "$corpus" -type f | wc -l) inputs"
    else
      echo "$target: FAILED, $(grep -o 'Test unit written to .*' "$log" | tail -1); log: $log"
      failed=1
    fi
  done
  return "$failed"
}

fuzz_all

echo "=== build-windows (mingw-w64; the tests under Wine) ==="
TARNBECK_JOBS=$jobs tools/build-windows.sh --test
