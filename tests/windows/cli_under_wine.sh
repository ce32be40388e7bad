#!/usr/bin/env bash
# tarnbeck-cli.exe under Wine on real files, named by Wine's Z: drive: a copy, one of a file whose
# name is Cyrillic, a resume of a destination that holds a prefix, and a resume after the copying
# process was killed mid-copy (its record vouching for a part of what it left), during which a
# second process is refused the destination; each destination is compared byte for byte with its
# source.
#   cli_under_wine.sh WINE TARNBECK_CLI_EXE
set -euo pipefail
wine=$1
exe=$2

# Wine reads the parameters it passes on in the locale's character set.
export LC_ALL=C.UTF-8

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnbeck-wine-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/dest"
# The Windows name of a Linux path: Z: is the root of the Linux file system.
windows() { printf 'Z:%s' "${1//\//\\}"; }

fail() { echo "FAIL: $*" >&2; exit 1; }

copy() {
  "$wine" "$exe" "$(windows "$work/$1")" "$(windows "$work/dest")" >"$work/out.txt" 2>&1 ||
    fail "tarnbeck-cli.exe $1 ended with $?: $(cat "$work/out.txt")"
  cmp "$work/$1" "$work/dest/$1" || fail "$1 differs from its source"
}

# A new copy.
head -c 3000001 /dev/urandom >"$work/small.bin"
copy small.bin

# A name beyond the ANSI code page, with a blank: the parameters reach the program whole.
head -c 100000 /dev/urandom >"$work/Привет мир.bin"
copy "Привет мир.bin"

# A destination that holds the first part: continued, not begun again.
head -c 50000000 /dev/urandom >"$work/part.bin"
head -c 20000000 "$work/part.bin" >"$work/dest/part.bin"
copy part.bin
grep -q 'complete' "$work/out.txt" || fail "no completion reported: $(cat "$work/out.txt")"

# Waits until the file has more than $2 bytes, while the process $3 still runs.
wait_for_size() {
  local deadline=$((SECONDS + 60))
  while [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -le "$2" ]; do
    [ $SECONDS -lt $deadline ] || fail "$1 did not grow past $2 bytes"
    kill -0 "$3" 2>/dev/null || fail "the copy ended before $1 grew past $2 bytes"
    sleep 0.02  # between two looks at the file's size; the loop waits for the size
  done
}

# Killed mid-copy: what is on disk is a prefix, and the next run completes it.
size=1000000000
head -c "$size" /dev/urandom >"$work/big.bin"
"$wine" "$exe" "$(windows "$work/big.bin")" "$(windows "$work/dest")" >/dev/null 2>&1 &
copier=$!
wait_for_size "$work/dest/big.bin" 50000000 "$copier"
kill -KILL "$copier"
wait "$copier" 2>/dev/null || true
killed_at=$(stat -c %s "$work/dest/big.bin")
[ "$killed_at" -lt "$size" ] || fail "the copy had ended before the kill"
cmp -n "$killed_at" "$work/big.bin" "$work/dest/big.bin" || fail "the killed copy is no prefix"

# The record of a destination, kept in the user's state folder (%APPDATA%\Tarnbeck\records: the
# files of Windows keep none of their own) and named by the destination's volume and file number
# (Wine's file number is the inode's): "tarnbeck-proof-1", the source's device, number, size and
# time, the destination's device and number, the confirmed length, complete (0/1), a time.
record_fields() {
  local record
  record=$(find "${WINEPREFIX:-$HOME/.wine}/drive_c/users" \
    -ipath "*/tarnbeck/records/*-$(stat -c %i "$1").proof" -print -quit)  # any case, as Windows
  [ -n "$record" ] || fail "no record of $1"
  read -r -a fields <"$record" || true  # the record ends without a newline
  [ "${fields[0]}" = tarnbeck-proof-1 ] && [ "${#fields[@]}" -eq 10 ] ||
    fail "no record in $record: $(cat "$record")"
}
# The killed copy's windows reached the device while it copied: its record, replaced and flushed
# at each window, vouches for a part of what it left.
record_fields "$work/dest/big.bin"
confirmed=${fields[7]}
[ "${fields[8]}" -eq 0 ] || fail "the killed copy's record says complete"
[ "$confirmed" -gt 0 ] && [ "$confirmed" -le "$killed_at" ] ||
  fail "the killed copy's record confirms $confirmed of $killed_at bytes"

# Two processes: while one continues the file, a second one that would write it is refused (the
# destination is held without sharing) and changes nothing; the first completes it.
"$wine" "$exe" "$(windows "$work/big.bin")" "$(windows "$work/dest")" >"$work/first.txt" 2>&1 &
copier=$!
wait_for_size "$work/dest/big.bin" "$((killed_at + 20000000))" "$copier"
status=0
"$wine" "$exe" "$(windows "$work/big.bin")" "$(windows "$work/dest")" >"$work/second.txt" 2>&1 ||
  status=$?
kill -0 "$copier" 2>/dev/null || fail "the first copy ended before the second was refused"
[ "$status" -eq 1 ] || fail "the second copy ended with $status: $(cat "$work/second.txt")"
grep -q 'locked by another program' "$work/second.txt" ||
  fail "the second copy did not say why: $(cat "$work/second.txt")"
wait "$copier" || fail "the first copy ended with $?: $(cat "$work/first.txt")"
cmp "$work/big.bin" "$work/dest/big.bin" || fail "big.bin differs from its source"
record_fields "$work/dest/big.bin"
[ "${fields[8]}" -eq 1 ] && [ "${fields[7]}" -eq "$size" ] ||
  fail "the completed copy's record: ${fields[*]}"
echo "ok: copied, continued from 20000000, killed at $killed_at with $confirmed bytes confirmed," \
  "a second writer refused, completed"
