#!/usr/bin/env bash
# tarnbeck.exe SOURCE DESTINATION /START under Wine (its null graphics driver) on real files named
# by Wine's Z: drive: the window copies the file and ends by itself with status 0, then continues
# a destination that holds a prefix of its source; a missing source ends it with status 1. Each
# destination is compared byte for byte with its source.
# Started without /START, the window waits; another process finds it, sees the icon sizes in the
# program's file, and closes it: the program ends with status 0.
#   window_under_wine.sh WINE TARNBECK_EXE PROBE_EXE LANGUAGE_FILE...
set -euo pipefail
wine=$1
exe=$2
probe=$3
shift 3

# Wine reads the parameters it passes on in the locale's character set.
export LC_ALL=C.UTF-8

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnbeck-wine-window-XXXXXX")
program=""  # a window started in the background
trap '[ -z "$program" ] || kill -KILL "$program" 2>/dev/null; rm -rf "$work"' EXIT
trap 'exit 1' TERM INT  # a time-out's signal ends the script through its cleanup too
# The program with its language files in a folder of its own: its settings file lies beside it.
mkdir "$work/program" "$work/dest"
cp "$exe" "$@" "$work/program/"
windows() { printf 'Z:%s' "${1//\//\\}"; }

fail() { echo "FAIL: $*" >&2; exit 1; }

# Runs the window on $1 with /START; $2 is the exit status expected.
run() {
  local status=0
  "$wine" "$work/program/$(basename "$exe")" "$(windows "$work/$1")" "$(windows "$work/dest")" \
    /START >"$work/out.txt" 2>&1 || status=$?
  [ "$status" -eq "$2" ] || fail "tarnbeck.exe $1 /START ended with $status, not $2: $(cat "$work/out.txt")"
}

head -c 3000001 /dev/urandom >"$work/new.bin"
run new.bin 0
cmp "$work/new.bin" "$work/dest/new.bin" || fail "new.bin differs from its source"

head -c 200000 /dev/urandom >"$work/Привет мир.bin"
run "Привет мир.bin" 0
cmp "$work/Привет мир.bin" "$work/dest/Привет мир.bin" || fail "the Cyrillic name differs"

# A destination that holds the first part: continued to the end.
head -c 30000000 /dev/urandom >"$work/part.bin"
head -c 10000000 "$work/part.bin" >"$work/dest/part.bin"
run part.bin 0
cmp "$work/part.bin" "$work/dest/part.bin" || fail "part.bin was not completed"

run missing.bin 1
[ ! -e "$work/dest/missing.bin" ] || fail "a destination was made for a missing source"
grep -q 'Language=' "$work/program/tarnbeck.ini" || fail "no settings file beside the program"

# The window, found and closed by another process.
"$wine" "$work/program/$(basename "$exe")" >"$work/out.txt" 2>&1 &
program=$!
"$wine" "$probe" icon "$(windows "$work/program/$(basename "$exe")")" >"$work/probe.txt" 2>&1 ||
  fail "the icon: $(cat "$work/probe.txt")"
wait "$program" || fail "tarnbeck.exe closed by WM_CLOSE ended with $?"
program=""
echo "tarnbeck.exe copied, continued and refused as it should; $(cat "$work/probe.txt")"
