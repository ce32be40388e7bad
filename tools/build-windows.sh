#!/usr/bin/env bash
# Builds Tarnbeck for 64-bit Windows on Debian 12 (as root, or with sudo, for what it installs):
# mingw-w64's -posix compilers, statically linked, into build-windows/. The programs need only the
# system's DLLs and lie there with their language files:
#   build-windows/cli/tarnbeck-cli.exe, build-windows/cli/*.lng
#   build-windows/ui/win32/tarnbeck.exe, build-windows/ui/win32/*.lng
#   tools/build-windows.sh           builds them
#   tools/build-windows.sh --test    builds them and their tests, and runs the tests under Wine
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  g++-mingw-w64-x86-64-posix  # the cross compilers with std::thread and std::mutex
  wine wine64  # the tests run the .exe files under Wine
  cmake ninja-build
  libgtest-dev  # GoogleTest's sources (/usr/src/googletest), built for Windows with the tests
  librsvg2-bin python3  # the program's icon: its SVG rendered to PNGs, packed into an .ico
  xvfb imagemagick  # the test that takes pictures of the window on an X screen
  pulseaudio  # a private sound server: the sound test's real output device
)
# The tests of a device lost mid-copy: an exFAT stick mounted by its FUSE server, an sshfs share.
[ "${1:-}" = "--test" ] &&
  packages+=(exfat-fuse exfatprogs mount openssh-server openssh-client sshfs)
is_installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
missing=()
for p in "${packages[@]}"; do
  is_installed "$p" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

dir=build-windows
jobs=${TARNBECK_JOBS:-$(nproc)}
testing=OFF
[ "${1:-}" = "--test" ] && testing=ON

cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DTARNBECK_WERROR=ON -DBUILD_TESTING="$testing"
cmake --build "$dir" -j "$jobs"
[ "$testing" = ON ] || exit 0

# The tests' own Wine prefix, inside the build folder. The Wine server and its services are started
# before CTest, with their output away from CTest's pipes: otherwise every test waits ~3 s for
# them (or hangs, when a test's pipe is held open by a server it started).
export WINEPREFIX=$PWD/$dir/wine-prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer in a fresh prefix
mkdir -p "$WINEPREFIX"
wineserver -k >/dev/null 2>&1 </dev/null || true  # a server of this prefix left by an earlier run
wineserver -w >/dev/null 2>&1 </dev/null || true
wineserver -p >/dev/null 2>&1 </dev/null
wine cmd /c exit >/dev/null 2>&1 </dev/null
# The window's tests run headless: Wine's null graphics driver, which needs no display.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null
status=0
ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=$?
wineserver -k >/dev/null 2>&1 || true
exit "$status"
