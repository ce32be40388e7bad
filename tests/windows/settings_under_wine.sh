#!/usr/bin/env bash
# tarnbeck.exe run from a folder it cannot write (as a copy in Program Files is): its settings go to
# %APPDATA%\Tarnbeck\tarnbeck.ini, and nothing is written beside the program. The folder is a
# read-only tmpfs, so that it holds for root too; the test is skipped (77) where nothing may be
# mounted.
#   settings_under_wine.sh WINE TARNBECK_EXE LANGUAGE_FILE...
set -euo pipefail
wine=$1
exe=$2
shift 2
export LC_ALL=C.UTF-8

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnbeck-wine-settings-XXXXXX")
program=$work/program
roaming=""
# The settings file in the program's folder of %APPDATA%, named in any case as Windows would find
# it (the folder may exist already, made by an earlier run in another case).
settings_file() { find "$roaming" -maxdepth 2 -ipath "$roaming/tarnbeck/tarnbeck.ini" 2>/dev/null; }
cleanup() {
  umount "$program" 2>/dev/null || true
  [ -z "$roaming" ] || settings_file | xargs -r rm -f
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
windows() { printf 'Z:%s' "${1//\//\\}"; }

mkdir "$program" "$work/dest"
if ! mount -t tmpfs -o size=8m tmpfs "$program" 2>/dev/null; then
  echo "SKIP: a tmpfs cannot be mounted here (not root, or no right to mount)"
  exit 77
fi
cp "$exe" "$@" "$program/"
mount -o remount,ro "$program" || fail "the program's folder cannot be made read-only"

# The user's application data folder of this prefix, as the program sees it.
appdata=$("$wine" cmd /c echo %APPDATA% 2>/dev/null </dev/null | tr -d '\r')
[ -n "$appdata" ] && [ "$appdata" != "%APPDATA%" ] || fail "Wine names no APPDATA folder"
roaming=$(winepath -u "$appdata" 2>/dev/null)
roaming=${roaming%/}
settings_file | xargs -r rm -f

head -c 1000001 /dev/urandom >"$work/a.bin"
status=0
"$wine" "$program/$(basename "$exe")" "$(windows "$work/a.bin")" "$(windows "$work/dest")" /START \
  >"$work/out.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || fail "tarnbeck.exe /START ended with $status: $(cat "$work/out.txt")"
cmp "$work/a.bin" "$work/dest/a.bin" || fail "a.bin differs from its source"
settings=$(settings_file)
[ -n "$settings" ] || fail "no settings file in $roaming/Tarnbeck"
grep -q '^Language=' "$settings" || fail "the settings file holds no language: $(cat "$settings")"
[ ! -e "$program/tarnbeck.ini" ] || fail "a settings file appeared beside the program"
echo "settings written to $appdata\\Tarnbeck\\tarnbeck.ini"
