#!/usr/bin/env bash
# Installs what building and testing Tarnbeck needs on Debian 12 (as root, or with sudo).
set -euo pipefail

packages=(
  build-essential cmake ninja-build clang libclang-rt-14-dev  # libFuzzer and the sanitizers
  libgtest-dev libgmock-dev libbenchmark-dev
  util-linux  # flock(1), used by the end-to-end tests
  mount e2fsprogs  # losetup, mount and mkfs.ext4: the slow-device tests' loop-mounted ext4
  attr  # setfattr/getfattr: the benchmark's resume without the engine's record
  pkg-config libasound2-dev libsndfile1-dev  # the sound player (tarnbeck_sound)
  libasound2-plugins  # alsa-lib's pulse plugin, for the sound test's private server
  qt6-base-dev fonts-dejavu-core  # the window (ui/qt) and a font for it, offscreen too
  xvfb xauth libx11-dev  # the desktop tests: the program in a real X server
  desktop-file-utils  # the install test checks the desktop entry
  openssh-server openssh-client sshfs  # the lost-device tests: a real share that drops
  exfat-fuse exfatprogs  # the lost-device tests: an exFAT stick pulled and plugged again
  librsvg2-bin  # rsvg-convert: the icon's PNG sizes, rendered from its SVG by the build
  libxtst-dev  # the desktop tests type and click in the window (XTest)
  appstream man-db  # the install test validates the metadata and reads the manual pages
  lintian dpkg-dev  # tools/package.sh: the package's check; dpkg-shlibdeps, dpkg-buildflags
  bash-completion  # the package test completes tarnbeck-cli as an installed bash does
)

is_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# The sound test starts a private PulseAudio server that plays in real time. Installing
# pulseaudio would replace a desktop's PipeWire sound (pipewire-pulse, pipewire-alsa), so there
# it is left out and that one test is skipped.
if ! is_installed pipewire-pulse && ! is_installed pipewire-alsa; then
  packages+=(pulseaudio)
fi

missing=()
for p in "${packages[@]}"; do
  is_installed "$p" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
