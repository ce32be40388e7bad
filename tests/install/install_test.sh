#!/usr/bin/env bash
# Installs the build into a fresh prefix, as `cmake --install` does for a user, and checks what
# arrives there: the programs, the language files where the programs look for them, a valid
# desktop entry and metadata, the icon, the manual pages, the completion and the file managers'
# actions; then that the installed programs copy, and that the installed window keeps its settings
# in the user's configuration folder, not in the prefix (these tests may run as root, who could
# write there). Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
fail() {
  echo "$*"
  status=1
}
for file in bin/tarnbeck bin/tarnbeck-cli bin/tarnbeck-hand-over \
            share/tarnbeck/lang/English.lng share/tarnbeck/lang/Русский.lng \
            share/applications/tarnbeck.desktop share/metainfo/org.example.tarnbeck.metainfo.xml \
            share/icons/hicolor/scalable/apps/tarnbeck.svg \
            share/icons/hicolor/48x48/apps/tarnbeck.png \
            share/icons/hicolor/256x256/apps/tarnbeck.png \
            share/man/man1/tarnbeck.1.gz share/man/man1/tarnbeck-cli.1.gz \
            share/man/man1/tarnbeck-hand-over.1.gz share/bash-completion/completions/tarnbeck-cli \
            share/nemo/actions/tarnbeck.nemo_action share/file-manager/actions/tarnbeck.desktop \
            share/kio/servicemenus/tarnbeck.desktop \
            share/doc/tarnbeck/copyright share/doc/tarnbeck/changelog.gz; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
for program in tarnbeck tarnbeck-cli tarnbeck-hand-over; do
  [ -x "$prefix/bin/$program" ] || fail "not executable: bin/$program"
done
# A PNG's width and height are the big-endian numbers at bytes 16 and 20.
for size in 16 24 32 48 64 128 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/tarnbeck.png
  read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$png")
  width=$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))
  height=$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))
  [ "$width x $height" = "$size x $size" ] || fail "not a $size pixel icon: $png ($width x $height)"
done

desktop-file-validate "$prefix/share/applications/tarnbeck.desktop" || status=1
grep -qx 'Exec=tarnbeck-hand-over %F' "$prefix/share/applications/tarnbeck.desktop" ||
  fail "the desktop entry does not hand its files over to the window"
metainfo=$prefix/share/metainfo/org.example.tarnbeck.metainfo.xml
appstreamcli validate --no-net --pedantic "$metainfo" >/dev/null ||
  fail "the AppStream metadata are not valid"
for page in tarnbeck tarnbeck-cli tarnbeck-hand-over; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
             "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man $page: $warnings"
done

# The installed programs copy a file; the installed window keeps its settings in the configuration
# folder it is given, and writes nothing into its prefix.
mkdir "$prefix/source" "$prefix/destination" "$prefix/config"
head -c 100000 /dev/urandom >"$prefix/source/a.bin"
head -c 200000 /dev/urandom >"$prefix/source/b.bin"
"$prefix/bin/tarnbeck-cli" "$prefix/source/a.bin" "$prefix/destination" >/dev/null
cmp "$prefix/source/a.bin" "$prefix/destination/a.bin" || status=1
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$prefix/config \
  "$prefix/bin/tarnbeck" "$prefix/source/b.bin" "$prefix/destination" /START ||
  fail "the installed window did not copy (status $?)"
cmp "$prefix/source/b.bin" "$prefix/destination/b.bin" || status=1
[ -f "$prefix/config/tarnbeck/tarnbeck.ini" ] || fail "no settings file in the configuration folder"
[ ! -e "$prefix/bin/tarnbeck.ini" ] || fail "the installed window wrote its settings into bin/"

exit "$status"
