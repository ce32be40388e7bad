#!/usr/bin/env bash
# tarnbeck.exe SOURCE DESTINATION /START under Wine (its null graphics driver) on a large real
# file: killed mid-copy (SIGKILL to its Wine process), what it leaves is a prefix of the source;
# started again, it continues that prefix and ends by itself with status 0, byte-exact. While it
# copies, other programs see the sharing rules: the source may be read, not written; the
# destination is neither written by another program nor copied into by a second tarnbeck-cli.exe
# or tarnbeck.exe, which are refused and change nothing.
#   window_resume_under_wine.sh WINE TARNBECK_EXE TARNBECK_CLI_EXE PROBE_EXE LANGUAGE_FILE...
set -euo pipefail
wine=$1
exe=$2
cli=$3
probe=$4
shift 4

# Wine reads the parameters it passes on in the locale's character set.
export LC_ALL=C.UTF-8

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnbeck-wine-resume-XXXXXX")
copier=""  # the copying window, while it runs
second=""  # the second window, while it runs
trap 'for p in $copier $second; do kill -KILL "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
trap 'exit 1' TERM INT  # a time-out's signal ends the script through its cleanup too
# The program with its language files in a folder of its own: its settings file lies beside it.
mkdir "$work/program" "$work/dest"
cp "$exe" "$@" "$work/program/"
program="$work/program/$(basename "$exe")"
windows() { printf 'Z:%s' "${1//\//\\}"; }
fail() { echo "FAIL: $*" >&2; exit 1; }

source="$work/Большой файл.bin"
target="$work/dest/Большой файл.bin"
size=1500000000
head -c "$size" /dev/urandom >"$source"

start_copy() {
  "$wine" "$program" "$(windows "$source")" "$(windows "$work/dest")" /START \
    >"$work/first.txt" 2>&1 &
  copier=$!
}

# Waits until the destination has more than $1 bytes while the copy still runs.
wait_for_size() {
  local deadline=$((SECONDS + 120))
  while [ "$(stat -c %s "$target" 2>/dev/null || echo 0)" -le "$1" ]; do
    [ $SECONDS -lt $deadline ] || fail "the destination did not grow past $1 bytes"
    kill -0 "$copier" 2>/dev/null || fail "the copy ended before the destination grew past $1"
    sleep 0.02  # between two looks at the file's size; the loop waits for the size
  done
}

# Killed mid-copy: a prefix is left.
start_copy
wait_for_size 50000000
kill -KILL "$copier"
wait "$copier" 2>/dev/null || true
copier=""
killed_at=$(stat -c %s "$target")
[ "$killed_at" -lt "$size" ] || fail "the copy had ended before the kill"
cmp -n "$killed_at" "$source" "$target" || fail "the killed copy left no prefix of its source"

# Started again: it continues; meanwhile the others are held to the sharing rules.
start_copy
wait_for_size "$((killed_at + 20000000))"
"$wine" "$probe" read "$(windows "$source")" >"$work/probe.txt" 2>&1 ||
  fail "another program could not read the source: $(cat "$work/probe.txt")"
for file in "$source" "$target"; do
  "$wine" "$probe" write "$(windows "$file")" >"$work/probe.txt" 2>&1 ||
    fail "$file was not held against a writer: $(cat "$work/probe.txt")"
done
status=0
"$wine" "$cli" "$(windows "$source")" "$(windows "$work/dest")" >"$work/second.txt" 2>&1 ||
  status=$?
[ "$status" -eq 1 ] || fail "a second tarnbeck-cli.exe ended with $status: $(cat "$work/second.txt")"
grep -q 'locked by another program' "$work/second.txt" ||
  fail "the second tarnbeck-cli.exe did not say why: $(cat "$work/second.txt")"
# A second window says why in a message box owned by it (answered, then the window is closed by
# another process, as a user would) and ends with status 1.
"$wine" "$program" "$(windows "$source")" "$(windows "$work/dest")" /START \
  >"$work/second.txt" 2>&1 &
second=$!
"$wine" "$probe" message "$(windows "$program")" close >"$work/box.txt" 2>&1 ||
  fail "no message box from the second tarnbeck.exe: $(cat "$work/box.txt")"
grep -q 'locked by another program' "$work/box.txt" ||
  fail "the second tarnbeck.exe did not say why: $(cat "$work/box.txt")"
status=0
wait "$second" || status=$?
second=""
[ "$status" -eq 1 ] || fail "a second tarnbeck.exe /START ended with $status"
kill -0 "$copier" 2>/dev/null || fail "the copy ended before the others were refused"
wait "$copier" || fail "the continued copy ended with $?: $(cat "$work/first.txt")"
copier=""
cmp "$source" "$target" || fail "the continued copy differs from its source"
echo "ok: killed at $killed_at of $size bytes, continued to the end byte-exact; the source read" \
  "by another program, neither file written by one; a second tarnbeck-cli.exe and tarnbeck.exe" \
  "refused"
