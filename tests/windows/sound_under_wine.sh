#!/usr/bin/env bash
# The sound player under Wine with a real output device: a private PulseAudio server whose null
# sink plays in real time, reached by Wine's PulseAudio driver. The player's test must then find
# a device, be told the sound can be played, and not return before it has played.
#   sound_under_wine.sh WINE SOUND_PLAYER_TEST_EXE
# Skipped (status 77) without pulseaudio (tools/build-windows.sh installs it).
set -euo pipefail
wine=$1
test_exe=$2
command -v pulseaudio >/dev/null || { echo "SKIP: no pulseaudio"; exit 77; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/tarnbeck-wine-sound-XXXXXX")
cleanup() {
  local server deadline=$((SECONDS + 10))
  server=$(cat "$dir/runtime/pid" 2>/dev/null || true)
  if [ -n "$server" ] && kill "$server" 2>/dev/null; then
    # Its folder is removed once it has ended: until then it writes in it.
    while kill -0 "$server" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
      sleep 0.02  # between two looks at the server; the loop waits for its end
    done
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 1' TERM INT  # a time-out's signal ends the script through its cleanup too
fail() { echo "FAIL: $*" >&2; exit 1; }

# Nothing but the socket and the sink; a line that fails fails the start (.fail).
printf '.fail\nload-module module-native-protocol-unix auth-anonymous=1 socket="%s"\n%s\n' \
  "$dir/native" "load-module module-null-sink sink_name=tarnbeck_test" >"$dir/server.pa"
printf 'autospawn = no\n' >"$dir/client.conf"
# The starting process exits once the daemon listens (or has failed); the server ends by itself a
# minute after its last client if this script dies before it is stopped. No bus: the server must
# not announce itself on the user's desktop.
env -i PATH="$PATH" HOME="$dir" XDG_CONFIG_HOME="$dir/config" XDG_RUNTIME_DIR="$dir" \
  PULSE_RUNTIME_PATH="$dir/runtime" PULSE_STATE_PATH="$dir/state" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$dir/no-bus" \
  pulseaudio --daemonize=yes --use-pid-file=yes --realtime=no --high-priority=no \
  --exit-idle-time=60 --log-target="file:$dir/server.log" -n -F "$dir/server.pa" ||
  fail "pulseaudio did not start: $(cat "$dir/server.log" 2>/dev/null)"

report="$dir/report.xml"
PULSE_SERVER="unix:$dir/native" PULSE_CLIENTCONFIG="$dir/client.conf" \
  "$wine" "$test_exe" --gtest_filter='Win32SoundPlayer.ARealSound*' \
  --gtest_output="xml:Z:${report//\//\\}" >"$dir/out.txt" 2>&1 ||
  fail "the player's test failed with a device: $(grep -v '^ALSA' "$dir/out.txt")"
devices=$(grep -o 'name="output_devices" value="[0-9]*"' "$report" | grep -o '[0-9]*"$' | tr -d '"')
played=$(grep -o 'name="play_ms" value="[0-9]*"' "$report" | grep -o '[0-9]*"$' | tr -d '"')
[ "${devices:-0}" -gt 0 ] || fail "Wine found no output device on the sound server"
echo "ok: $devices output devices; a sound of 600 ms returned after $played ms"
