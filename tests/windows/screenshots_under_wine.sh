#!/usr/bin/env bash
# Pictures of tarnbeck.exe as a user sees it: under Wine's X11 driver (in a prefix of its own, not
# the tests' headless one) on a real Xvfb screen, in English and in Russian, before Start and
# mid-copy (the copy is then ended by a kill). The pictures are kept (NAME-LANGUAGE.png in the output folder) and checked: the
# window's inside is found on the screen and is not blank, the author line is drawn in the model's
# blue and the address in its magenta, and mid-copy each progress bar is filled as far as its
# position says and no further.
#   screenshots_under_wine.sh WINE TARNBECK_EXE PROBE_EXE PREFIX OUTPUT_FOLDER LANGUAGE_FILE...
# Skipped (status 77) without Xvfb or ImageMagick (tools/build-windows.sh installs both).
set -euo pipefail
wine=$1
exe=$2
probe=$3
prefix=$4
output=$5
shift 5
for tool in Xvfb import convert; do
  command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done

export LC_ALL=C.UTF-8
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnbeck-wine-pictures-XXXXXX")
xvfb=""
program=""
cleanup() {
  [ -z "$program" ] || kill -KILL "$program" 2>/dev/null || true
  wineserver -k >/dev/null 2>&1 </dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' TERM INT  # a time-out's signal ends the script through its cleanup too
fail() { echo "FAIL: $*" >&2; exit 1; }
windows() { printf 'Z:%s' "${1//\//\\}"; }

# A screen of its own: Xvfb picks a free display and writes its number once it listens.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
read -r -t 30 display <&3 || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$display"

# The prefix's own server, started before the programs, with its output away from CTest's pipes.
mkdir -p "$prefix" "$output"
wineserver -p >/dev/null 2>&1 </dev/null
wine cmd /c exit >/dev/null 2>&1 </dev/null
wine reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1 </dev/null || true

head -c 1500000000 /dev/urandom >"$work/source.bin"
mkdir "$work/program" "$work/dest"
cp "$exe" "$@" "$work/program/"
source_name=$(windows "$work/source.bin")
program_name=$(windows "$work/program/$(basename "$exe")")

# How many pixels of the picture $1 have the colour $2.
count() {
  convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:round(mean*w*h)]' \
    info:
}
# The colour of the pixel at $2,$3 of the picture $1.
pixel() { convert "$1" -format "%[pixel:p{$2,$3}]" info:; }

# Waits for the window to show the source's name, and writes where it lies to where.txt. Into a
# file, never a pipe: a Wine process the probe starts (the desktop's) may keep its output open.
where() {
  wine "$probe" window "$program_name" "$source_name" >"$work/where.raw" 2>&1 ||
    fail "$1: $(cat "$work/where.raw")"
  tr -d '\r' <"$work/where.raw" >"$work/where.txt"
}

# Takes the picture $1 of the window until it shows what a painted window shows, within 30 s.
picture() {
  local name=$1 deadline=$((SECONDS + 30)) x y w h
  read -r _ x y w h < <(grep '^client' "$work/where.txt")
  while :; do
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "${w}x${h}+${x}+${y}" +repage "$output/$name"
    blue=$(count "$output/$name" 'rgb(0,0,255)')
    magenta=$(count "$output/$name" 'rgb(255,0,255)')
    colours=$(convert "$output/$name" -format '%k' info:)
    [ "$blue" -gt 20 ] && [ "$magenta" -gt 20 ] && [ "$colours" -gt 8 ] && return 0
    [ $SECONDS -lt $deadline ] ||
      fail "$name: no painted window (blue $blue, magenta $magenta, $colours colours)"
  done
}

for language in English Русский; do
  tag=$([ "$language" = English ] && echo en || echo ru)
  printf '[Options]\r\nLanguage=%s\r\n' "$language" >"$work/program/tarnbeck.ini"
  rm -f "$work/dest/source.bin"

  # Before Start: the boxes filled in from the command line.
  wine "$work/program/tarnbeck.exe" "$source_name" "$(windows "$work/dest")" \
    >"$work/out.txt" 2>&1 &
  program=$!
  where "$language"
  picture "before-start-$tag.png"
  wine "$probe" icon "$program_name" >/dev/null 2>&1 ||
    fail "$language: the window could not be closed"
  wait "$program" || fail "$language: the window ended with $?"
  program=""

  # Mid-copy: both bars filled as far as their positions.
  wine "$work/program/tarnbeck.exe" "$source_name" "$(windows "$work/dest")" /START \
    >"$work/out.txt" 2>&1 &
  program=$!
  deadline=$((SECONDS + 60))
  while [ "$(stat -c %s "$work/dest/source.bin" 2>/dev/null || echo 0)" -lt 100000000 ]; do
    [ $SECONDS -lt $deadline ] || fail "$language: the copy did not begin"
    sleep 0.02  # between two looks at the file's size; the loop waits for the size
  done
  where "$language"
  picture "mid-copy-$tag.png"
  # Ended at once: a copy that had not ended by then was under way when the picture was taken.
  # (Its end is the other tests' business.)
  kill -KILL "$program"
  wait "$program" 2>/dev/null || true
  program=""
  [ "$(stat -c %s "$work/dest/source.bin")" -lt 1500000000 ] ||
    fail "$language: the copy had ended before the picture"
  bars=0
  while read -r _ bx by bw bh position maximum; do
    bars=$((bars + 1))
    [ "$position" -gt 0 ] && [ "$position" -lt "$maximum" ] ||
      fail "$language: a bar at $position of $maximum mid-copy"
    # Inside the bar at half its position: filled; near its right end: the empty trough.
    row=$((by + bh / 2))
    filled=$(pixel "$output/mid-copy-$tag.png" $((bx + bw * position / maximum / 2)) "$row")
    empty=$(pixel "$output/mid-copy-$tag.png" $((bx + bw - 4)) "$row")
    [ "$filled" != "$empty" ] ||
      fail "$language: a bar at $position of $maximum shows no fill ($filled everywhere)"
  done < <(grep '^bar' "$work/where.txt")
  [ "$bars" -eq 2 ] || fail "$language: $bars progress bars shown mid-copy, not 2"
done
echo "pictures in $output: $(cd "$output" && echo *.png)"
