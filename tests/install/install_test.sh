#!/usr/bin/env bash
# Installs the build into a fresh prefix, as `cmake --install` does for a user, and checks what
# arrives there: both programs, the language files where the programs look for them, and a valid
# desktop entry. Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
for file in bin/tarnbeck bin/tarnbeck-cli share/tarnbeck/lang/English.lng \
            share/tarnbeck/lang/Русский.lng share/applications/tarnbeck.desktop; do
  if [ ! -f "$prefix/$file" ]; then
    echo "not installed: $file"
    status=1
  fi
done
for program in tarnbeck tarnbeck-cli; do
  [ -x "$prefix/bin/$program" ] || { echo "not executable: bin/$program"; status=1; }
done

desktop-file-validate "$prefix/share/applications/tarnbeck.desktop" || status=1
grep -qx 'Exec=tarnbeck %f' "$prefix/share/applications/tarnbeck.desktop" || {
  echo "the desktop entry does not start tarnbeck"
  status=1
}

# The installed terminal program copies a file.
mkdir "$prefix/source" "$prefix/destination"
head -c 100000 /dev/urandom >"$prefix/source/a.bin"
"$prefix/bin/tarnbeck-cli" "$prefix/source/a.bin" "$prefix/destination" >/dev/null
cmp "$prefix/source/a.bin" "$prefix/destination/a.bin" || status=1

exit "$status"
