#!/usr/bin/env bash
# tarnbeck-cli.exe under Wine with a device that goes away mid-copy and comes back: a USB stick as
# far as a file system can be one (an exFAT image on a loop device, mounted in a folder by its FUSE
# server, which Wine reaches through the Z: drive). The stick is pulled (its server killed, the
# mount dropped, the loop device detached) at 30% of the copy, the copy waits, creates nothing in
# the empty folder the stick left, and goes on once the stick is plugged in again; the destination
# then matches its source byte for byte. The same with the source on the stick; and a stick that
# stays out longer than the wait: the copy ends not complete, its prefix kept on the stick.
#   lost_device_under_wine.sh WINE TARNBECK_CLI_EXE
# Needs root, /dev/fuse, loop devices and exfat-fuse; ends with 77 (skipped) and the reason where
# one is missing.
set -euo pipefail
wine=$1
exe=$2
export LC_ALL=C.UTF-8

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "mounting a stick needs root"
[ -r /dev/fuse ] && [ -w /dev/fuse ] || skip "no /dev/fuse"
for program in /usr/sbin/mkfs.exfat /usr/sbin/mount.exfat-fuse; do
  [ -x "$program" ] || skip "no $program"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnbeck-wine-stick-XXXXXX")
stick=$work/stick
device=""
copier=""
cleanup() {
  [ -z "$copier" ] || kill -KILL "$copier" 2>/dev/null || true
  mountpoint -q "$stick" && umount -l "$stick"
  [ -z "$device" ] || losetup -d "$device" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
windows() { printf 'Z:%s' "${1//\//\\}"; }

# Waits, looking again every 20 ms, until the command succeeds; fails with $1 after 60 s.
wait_until() {
  local why=$1 deadline=$((SECONDS + 60))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "$why"
    sleep 0.02  # between two looks; the loop waits for the condition
  done
}
is_stick() { [ "$(stat -f -c %T "$stick" 2>/dev/null)" = fuseblk ]; }
larger_than() { [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -gt "$2" ]; }
said() { grep -q "$1" "$work/err.txt"; }
copying() { kill -0 "$copier" 2>/dev/null; }

plug() {
  device=$(losetup --find --show "$work/stick.img")
  /usr/sbin/mount.exfat-fuse "$device" "$stick" >/dev/null 2>&1 || fail "the stick did not mount"
  wait_until "the stick did not mount" is_stick
}

pull() {
  # The stick's server, named by its loop device, dies as it would with its device.
  local server
  server=$(pgrep -x -f "/usr/sbin/mount.exfat-fuse $device $stick") || fail "no server for $device"
  kill -KILL "$server"
  umount -l "$stick"
  losetup -d "$device"
  device=""
  ! is_stick || fail "the stick is still mounted"
}

size=$((128 << 20))
truncate -s $((2 * size)) "$work/stick.img"
/usr/sbin/mkfs.exfat "$work/stick.img" >/dev/null
mkdir "$stick" "$work/local"
plug

# The cases: which file lies on the stick, the wait asked for, and whether the stick is plugged
# in again while the copy waits (if not, the wait ends and the file ends not complete, its
# prefix kept on the stick).
for case in "destination 10m plugged" "source 10m plugged" "destination 2s left-out"; do
  read -r side wait plugged <<<"$case"
  if [ "$side" = destination ]; then
    source=$work/local/big-$side
    target=$stick
  else
    source=$stick/big-$side
    target=$work/local
  fi
  destination=$target/big-$side
  head -c "$size" /dev/urandom >"$source"
  if [ "$side" = source ]; then
    # Unmounted (its server writes all down first) and mounted again: otherwise the system's cache
    # still holds the whole source, and the copy would read it from there after the stick is gone.
    umount "$stick"
    losetup -d "$device"
    plug
  fi

  "$wine" "$exe" --wait-for-device "$wait" "$(windows "$source")" "$(windows "$target")" \
    >"$work/out.txt" 2>"$work/err.txt" &
  copier=$!
  wait_until "the copy did not reach 30%" larger_than "$destination" $((size * 3 / 10))
  copying || fail "the copy ended before the stick was pulled: $(cat "$work/err.txt")"
  pull
  wait_until "no wait for the $side: $(cat "$work/err.txt")" said "waiting for the $side to come back"
  [ "$side" = source ] || [ ! -e "$destination" ] || fail "the wait created a file under the stick"
  lines=("waiting for the $side to come back (up to $wait): ")
  if [ "$plugged" = plugged ]; then
    copying || fail "the copy ended instead of waiting: $(cat "$work/err.txt")"
    plug
    expected=0
    lines+=("back, going on: " "complete: ")
  else
    expected=1
    lines+=("no longer waiting: " "not complete: ")
  fi
  status=0
  wait "$copier" || status=$?
  copier=""
  [ "$status" -eq "$expected" ] || fail "the copy ended with $status: $(cat "$work/err.txt")"
  for line in "${lines[@]}"; do
    [ "$(grep -c -F "$line" "$work/err.txt")" -eq 1 ] ||
      fail "not once: '$line' in: $(cat "$work/err.txt")"
  done
  if [ "$plugged" = plugged ]; then
    cmp "$source" "$destination" || fail "the copy differs from its source"
  else
    [ ! -e "$destination" ] || fail "the wait created a file under the stick"
    plug
    [ -e "$destination" ] && cmp -n "$(stat -c %s "$destination")" "$source" "$destination" ||
      fail "the stick does not hold a prefix of the source"
  fi
  echo "ok: the $side on a stick pulled at 30%, $plugged (wait $wait); tarnbeck-cli.exe said:"
  cat "$work/err.txt"
  rm "$source" "$destination"
done
