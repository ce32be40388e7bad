#!/usr/bin/env bash
# Installs what building and testing Tarnbeck needs on Debian 12 (as root, or with sudo).
set -euo pipefail

packages=(
  build-essential cmake ninja-build clang libclang-rt-14-dev  # libFuzzer and the sanitizers
  libgtest-dev libgmock-dev libbenchmark-dev
  util-linux  # flock(1), used by the end-to-end tests
  pkg-config libasound2-dev libsndfile1-dev  # the sound player (tarnbeck_sound)
  pulseaudio libasound2-plugins  # a private sound server that plays in real time, for its test
  qt6-base-dev fonts-dejavu-core  # the window (ui/qt) and a font for it, offscreen too
  xvfb xauth libx11-dev  # the desktop tests: the program in a real X server
  desktop-file-utils  # the install test checks the desktop entry
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
