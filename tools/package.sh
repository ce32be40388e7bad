#!/usr/bin/env bash
# Builds the Debian package of Tarnbeck and checks it: a release build for /usr with Debian's
# hardening flags in build-package/, CPack's DEB generator (dependencies from dpkg-shlibdeps), then
# lintian and appstreamcli on what it made. Leaves build-package/tarnbeck_<version>_<arch>.deb.
# Debian 12, as root or with sudo (the set-up installs what it needs with apt-get).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup-debian.sh

dir=build-package
# What dpkg-buildpackage gives a package's build, with every hardening feature (fortify, stack
# protector, relro, bind-now) and reproducible file names.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
export CXXFLAGS LDFLAGS
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DTARNBECK_WINDOW=ON -DBUILD_TESTING=OFF -DTARNBECK_WERROR=ON >/dev/null
cmake --build "$dir" -j "$(nproc)"
rm -f "$dir"/tarnbeck_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb=$(echo "$dir"/tarnbeck_*.deb)
echo "=== $deb"

# Every tag lintian finds is shown (informational and pedantic ones too); errors and warnings fail.
echo "=== lintian"
lintian --info --display-info --pedantic --fail-on error,warning "$deb"

# The metadata and the desktop entry, as installed.
echo "=== appstreamcli, desktop-file-validate"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
appstreamcli validate --no-net --pedantic "$tree"/usr/share/metainfo/*.metainfo.xml
appstreamcli validate-tree --no-net "$tree"
desktop-file-validate "$tree"/usr/share/applications/tarnbeck.desktop
echo "=== built: $deb"
