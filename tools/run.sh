#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Tarnbeck and starts it with the arguments given:
#   tools/run.sh SOURCE... DESTINATION
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target tarnbeck-cli
exec build/cli/tarnbeck-cli "$@"
