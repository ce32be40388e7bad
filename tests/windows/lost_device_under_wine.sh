#!/usr/bin/env bash
# tarnbeck-cli.exe under Wine with a device that goes away mid-copy, reached through Wine's Z:
# drive; each destination is compared byte for byte with its source.
#   lost_device_under_wine.sh WINE TARNBECK_CLI_EXE stick|share
# stick: a USB stick as far as a file system can be one (an exFAT image on a loop device, mounted
#   in a folder by its FUSE server). It is pulled (its server killed, the mount dropped, the loop
#   device detached) at 30% of the copy; the copy waits, creates nothing in the empty folder the
#   stick left, and goes on once the stick is plugged in again. The same with the source on the
#   stick; and a stick that stays out longer than the wait: the copy ends not complete, its prefix
#   kept on the stick.
# share: a network share (an sshd of the test's own on 127.0.0.1, its folder mounted with sshfs
#   -o reconnect, as a user mounts one) whose connection drops at 30% of the copy: the copy waits
#   and goes on by itself once sshfs has connected again.
# Needs root and /dev/fuse, and exfat-fuse (stick) or sshd and sshfs (share); ends with 77
# (skipped) and the reason where one is missing.
set -euo pipefail
wine=$1
exe=$2
mode=$3
export LC_ALL=C.UTF-8

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "mounting a $mode needs root"
[ -r /dev/fuse ] && [ -w /dev/fuse ] || skip "no /dev/fuse"
case $mode in
  stick) programs=(/usr/sbin/mkfs.exfat /usr/sbin/mount.exfat-fuse) ;;
  share) programs=(/usr/sbin/sshd /usr/bin/sshfs /usr/bin/ssh-keygen) ;;
  *) fail "no such case: $mode" ;;
esac
for program in "${programs[@]}"; do
  [ -x "$program" ] || skip "no $program"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnbeck-wine-$mode-XXXXXX")
mounted=$work/mounted
device=""
copier=""
server=""
cleanup() {
  [ -z "$copier" ] || kill -KILL "$copier" 2>/dev/null || true
  mountpoint -q "$mounted" && umount -l "$mounted"
  [ -z "$device" ] || losetup -d "$device" 2>/dev/null || true
  [ -z "$server" ] || kill -KILL "$server" 2>/dev/null || true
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
is_mounted() { [ "$(stat -f -c %T "$mounted" 2>/dev/null)" = fuseblk ]; }
larger_than() { [ "$(stat -c %s "$1" 2>/dev/null || echo 0)" -gt "$2" ]; }
said() { grep -q "$1" "$work/err.txt"; }
copying() { kill -0 "$copier" 2>/dev/null; }
# Each line once in what tarnbeck-cli.exe said.
said_once() {
  for line in "$@"; do
    [ "$(grep -c -F "$line" "$work/err.txt")" -eq 1 ] ||
      fail "not once: '$line' in: $(cat "$work/err.txt")"
  done
}

# Starts tarnbeck-cli.exe on $1 into the folder $2 with the wait $3, and returns once the copy
# $4 has passed 30% of $5 bytes.
start_copy() {
  "$wine" "$exe" --wait-for-device "$3" "$(windows "$1")" "$(windows "$2")" \
    >"$work/out.txt" 2>"$work/err.txt" &
  copier=$!
  wait_until "the copy did not reach 30%" larger_than "$4" $(($5 * 3 / 10))
  copying || fail "the copy ended before its device went: $(cat "$work/err.txt")"
}

# Waits for the copy's end; fails unless it ended with the status $1.
copy_ends_with() {
  local status=0
  wait "$copier" || status=$?
  copier=""
  [ "$status" -eq "$1" ] || fail "the copy ended with $status: $(cat "$work/err.txt")"
}

plug() {
  device=$(losetup --find --show "$work/stick.img")
  /usr/sbin/mount.exfat-fuse "$device" "$mounted" >/dev/null 2>&1 || fail "the stick did not mount"
  wait_until "the stick did not mount" is_mounted
}

pull() {
  # The stick's server, named by its loop device, dies as it would with its device.
  local stick_server
  stick_server=$(pgrep -x -f "/usr/sbin/mount.exfat-fuse $device $mounted") ||
    fail "no server for $device"
  kill -KILL "$stick_server"
  umount -l "$mounted"
  losetup -d "$device"
  device=""
  ! is_mounted || fail "the stick is still mounted"
}

stick_cases() {
  local size=$((128 << 20)) case side wait plugged source target destination expected
  truncate -s $((2 * size)) "$work/stick.img"
  /usr/sbin/mkfs.exfat "$work/stick.img" >/dev/null
  mkdir "$mounted" "$work/local"
  plug
  # Which file lies on the stick, the wait asked for, and whether the stick is plugged in again
  # while the copy waits.
  for case in "destination 10m plugged" "source 10m plugged" "destination 2s left-out"; do
    read -r side wait plugged <<<"$case"
    if [ "$side" = destination ]; then
      source=$work/local/big-$side
      target=$mounted
    else
      source=$mounted/big-$side
      target=$work/local
    fi
    destination=$target/big-$side
    head -c "$size" /dev/urandom >"$source"
    if [ "$side" = source ]; then
      # Unmounted (its server writes all down first) and mounted again: otherwise the system's
      # cache still holds the whole source, and the copy would read it from there after the stick
      # is gone.
      umount "$mounted"
      losetup -d "$device"
      plug
    fi
    start_copy "$source" "$target" "$wait" "$destination" "$size"
    pull
    wait_until "no wait for the $side: $(cat "$work/err.txt")" \
      said "waiting for the $side to come back"
    [ "$side" = source ] || [ ! -e "$destination" ] ||
      fail "the wait created a file under the stick"
    if [ "$plugged" = plugged ]; then
      copying || fail "the copy ended instead of waiting: $(cat "$work/err.txt")"
      plug
      copy_ends_with 0
      said_once "waiting for the $side to come back (up to $wait): " "back, going on: " \
        "complete: "
      cmp "$source" "$destination" || fail "the copy differs from its source"
    else
      copy_ends_with 1
      said_once "waiting for the $side to come back (up to $wait): " "no longer waiting: " \
        "not complete: "
      [ ! -e "$destination" ] || fail "the wait created a file under the stick"
      plug
      [ -e "$destination" ] && cmp -n "$(stat -c %s "$destination")" "$source" "$destination" ||
        fail "the stick does not hold a prefix of the source"
    fi
    echo "ok: the $side on a stick pulled at 30%, $plugged (wait $wait); tarnbeck-cli.exe said:"
    cat "$work/err.txt"
    rm "$source" "$destination"
  done
}

# Kills the sshd process of the mount's session ("sshd: root@notty", below the listener and the
# session's monitor), as a dropped connection would end it.
cut_connection() {
  local child grandchild cut=0
  for child in $(pgrep -P "$server"); do
    for grandchild in "$child" $(pgrep -P "$child"); do
      case $(tr '\0' ' ' <"/proc/$grandchild/cmdline" 2>/dev/null) in
        "sshd: root@notty"*) kill -KILL "$grandchild" && cut=1 ;;
      esac
    done
  done
  [ "$cut" -eq 1 ] || fail "no session to cut"
}

listens() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

share_case() {
  local size=$((256 << 20)) ssh=$work/ssh shared=$work/shared port
  mkdir -p "$ssh" "$shared" "$mounted" "$work/local" /run/sshd
  for key in host_key user_key; do
    /usr/bin/ssh-keygen -q -N "" -t ed25519 -f "$ssh/$key"
  done
  cp "$ssh/user_key.pub" "$ssh/authorized_keys"
  # A port nothing listens on.
  port=$((20000 + RANDOM % 20000))
  while listens "$port"; do port=$((20000 + RANDOM % 20000)); done
  printf '%s\n' "Port $port" "ListenAddress 127.0.0.1" "HostKey $ssh/host_key" \
    "AuthorizedKeysFile $ssh/authorized_keys" "PasswordAuthentication no" \
    "KbdInteractiveAuthentication no" "PermitRootLogin prohibit-password" "StrictModes no" \
    "UsePAM no" "Subsystem sftp internal-sftp" "PidFile $ssh/sshd.pid" >"$ssh/sshd_config"
  /usr/sbin/sshd -D -f "$ssh/sshd_config" -E "$ssh/sshd.log" &
  server=$!
  disown "$server"  # ended by the clean-up, without a word from the shell
  wait_until "sshd did not listen on $port" listens "$port"
  # Timeouts as a user's mount has them: a dead connection is given up after about 6 s.
  /usr/bin/sshfs -o "reconnect,BatchMode=yes,IdentityFile=$ssh/user_key" \
    -o "StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,port=$port" \
    -o "ServerAliveInterval=2,ServerAliveCountMax=2,ConnectTimeout=3" \
    "root@127.0.0.1:$shared" "$mounted" >/dev/null 2>&1 || fail "sshfs did not mount"
  wait_until "sshfs did not mount" is_mounted

  head -c "$size" /dev/urandom >"$work/local/big"
  start_copy "$work/local/big" "$mounted" 5m "$shared/big" "$size"
  cut_connection
  copy_ends_with 0
  said_once "waiting for the destination to come back (up to 5m): " "back, going on: " \
    "complete: "
  cmp "$work/local/big" "$shared/big" || fail "the copy differs from its source"
  echo "ok: the destination on a share whose connection dropped at 30%; tarnbeck-cli.exe said:"
  cat "$work/err.txt"
}

case $mode in
  stick) stick_cases ;;
  share) share_case ;;
esac
