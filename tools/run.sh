#!/usr/bin/env bash
# Sets up a Debian 12 machine, builds Tarnbeck and starts it with the arguments given.
#   tools/run.sh [SOURCE [DESTINATION [/START]]]    the window
#   tools/run.sh --cli SOURCE... DESTINATION         the terminal program, no display needed
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

if [ "${1:-}" = "--cli" ]; then
  shift
  cmake --build build -j "$(nproc)" --target tarnbeck-cli
  exec build/cli/tarnbeck-cli "$@"
fi

cmake --build build -j "$(nproc)" --target tarnbeck tarnbeck_language_files
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "tools/run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "  Copy without a window:  tools/run.sh --cli SOURCE... DESTINATION" >&2
  echo "  Or in a virtual X server:  xvfb-run -a tools/run.sh $*" >&2
  exit 1
fi
exec build/ui/qt/tarnbeck "$@"
