#!/usr/bin/env bash
# Benchmarks the window, tarnbeck, under Xvfb: its start to first paint, its idle CPU, and a
# 1 GiB copy against tarnbeck-cli. Prints one table of medians. See bench/README.md ("The
# window"). Debian 12, as root (it installs what it needs).
#
#   bench/window.sh
#
# Settings (environment):
#   BENCH_DIR=/tmp        the folder the test files go under
#   ROUNDS_PAINT=10       window starts timed to their first paint
#   IDLE_RUNS=3           window starts left idle, each measured for IDLE_S seconds
#   IDLE_S=10
#   ROUNDS_COPY=7         rounds of the 1 GiB copy (tarnbeck /START and tarnbeck-cli, the order
#                         flips every round)
#   SAMPLED_RUNS=5        extra copies of each with their threads sampled
#   QUIET_WAIT=30         seconds to wait, before each part, for the machine to fall idle
set -euo pipefail

SAY_TAG=window
# shellcheck source=bench/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"  # ROOT, BUILD, BASE, QUIET_WAIT and the helpers
ROUNDS_PAINT=${ROUNDS_PAINT:-10}
IDLE_RUNS=${IDLE_RUNS:-3}
IDLE_S=${IDLE_S:-10}
ROUNDS_COPY=${ROUNDS_COPY:-7}
SAMPLED_RUNS=${SAMPLED_RUNS:-5}

GIB=1073741824
TITLE=Tarnbeck     # the idle window's caption
RUN_LIMIT_S=300    # a window that does not close by itself is killed after this long

# --- What the benchmark needs ---------------------------------------------------------------

# xvfb: the display; libx11-dev, libxdamage-dev: bench/firstpaint.c; xdotool, x11-apps (xwd),
# x11-utils (xdpyinfo): the cross-check of the painted window and the wait for the display.
PACKAGES=(build-essential cmake ninja-build coreutils procps util-linux
  xvfb libx11-dev libxdamage-dev xdotool x11-apps x11-utils)

build() {
  say "building tarnbeck and tarnbeck-cli (Release) in $BUILD"
  build_release -DTARNBECK_WINDOW=ON -- tarnbeck tarnbeck-cli tarnbeck_language_files
  compile_tool firstpaint -lX11 -lXdamage
}

# --- Helpers (the shared ones are in common.sh) ---------------------------------------------

# Column N of the rows named NAME in the raw file, one a line.
column() { awk -v name="$1" -v n="$2" '$1 == name { print $n }' "$RAW"; }
med() { column "$1" "$2" | median; }

# A process's user + system CPU seconds so far.
process_cpu() { awk -v hz="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); printf "%.2f\n", ($12 + $13) / hz }' "/proc/$1/stat"; }

# The CPU seconds of this script and of everything it has started and waited for (the measured
# programs among them), and of the X server.
ours_cpu() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); s += ($12 + $13 + $14 + $15) / hz }
    END { printf "%.2f\n", s }' "/proc/$$/stat" "/proc/$XVFB_PID/stat"
}

# --- The display and the window's own folder ------------------------------------------------

# Starts Xvfb on the first free display from :90 and waits until it answers.
start_display() {
  local n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  # -br: a black root, so that a mapped window that nobody has drawn into reads as one colour.
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -br >"$RESULTS/xvfb.log" 2>&1 &
  XVFB_PID=$!
  STOP_AT_EXIT+=("$XVFB_PID")
  export DISPLAY=":$n"
  local i
  for ((i = 0; i < 100; i++)); do
    xdpyinfo >/dev/null 2>&1 && return 0
    kill -0 "$XVFB_PID" 2>/dev/null || die "Xvfb did not start (see $RESULTS/xvfb.log)"
    sleep 0.1
  done
  die "Xvfb on $DISPLAY does not answer"
}

# A fresh folder holding the window program and its language files, so that its settings file
# (kept beside the executable when that folder is writable) is the benchmark's own.
make_app_folder() {  # NAME
  local dir=$WORK/app-$1
  mkdir -p "$dir"
  cp "$BUILD/ui/qt/tarnbeck" "$BUILD/ui/qt/"*.lng "$dir/"
  echo "$dir"
}

# Written before every start: exit at the end of a complete job, remember no job, and the
# other options as tarnbeck-cli has them (verify on, keep the finished job's list, no sound).
write_settings() {  # APP-FOLDER
  printf '[Options]\nExitOnEnd=1\nSaveNotComplete=0\nDeleteComplete=0\nVerify=1\nSound=\n' \
    >"$1/tarnbeck.ini"
}

# --- Setup ----------------------------------------------------------------------------------

install_missing "${PACKAGES[@]}"
open_results "$BUILD/bench-results/window"
build
TB_CLI=$BUILD/cli/tarnbeck-cli
MEASURE=$BUILD/bench/measure
FIRSTPAINT=$BUILD/bench/firstpaint
[ -x "$BUILD/ui/qt/tarnbeck" ] || die "no $BUILD/ui/qt/tarnbeck"
compgen -G "$BUILD/ui/qt/*.lng" >/dev/null || die "no language files in $BUILD/ui/qt"

make_work tarnbeck-window  # cleanup stops Xvfb too (STOP_AT_EXIT)

FREE_KIB=$(df -k --output=avail "$WORK" | tail -1)
[ "$FREE_KIB" -gt $((2 * GIB / 1024 + 100 * 1024)) ] || die "$WORK needs about 2.1 GiB free"
read -r FS_TARGET FS_SOURCE FS_TYPE <<<"$(findmnt -n -o TARGET,SOURCE,FSTYPE -T "$WORK")"

# The window as a desktop would start it: X11, no forced platform plugin, a runtime folder.
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export XDG_RUNTIME_DIR=$WORK/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_display
say "display $DISPLAY (Xvfb, pid $XVFB_PID); test files in $WORK"

TB_VERSION=$("$TB_CLI" --version)
QT_VERSION=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || echo "?")
T_START=$(date +%s)

# --- 1. Start to first paint, and memory then -----------------------------------------------

APP=$(make_app_folder paint)
say "1. start to first paint: 1 warm-up + $ROUNDS_PAINT starts"
paint_once() {  # ROUND
  local result
  write_settings "$APP"
  result=$("$FIRSTPAINT" -n "$TITLE" -o "$LOG" -t 60 -p "$RESULTS/first-paint.ppm" -- "$APP/tarnbeck") ||
    die "the window was not painted (see $LOG)"
  echo "paint $1 $result" >>"$RAW"
}
wait_quiet
paint_once warmup
sed -i '/ warmup /d' "$RAW"
part_start
for ((r = 1; r <= ROUNDS_PAINT; r++)); do paint_once "$r"; done
LOAD1=$(part_end)

# The same window seen by other tools: xdotool finds it by its title (it polls every 0.5 s, so
# it is not the timer), and xwd's dump of it must hold more than one colour.
write_settings "$APP"
"$APP/tarnbeck" >>"$LOG" 2>&1 &
APP_PID=$!
WINDOW_ID=$(timeout 30 xdotool search --sync --onlyvisible --name "^$TITLE\$" | head -1) ||
  die "xdotool did not find the window"
sleep 0.5
read -r WIN_W WIN_H <<<"$(xwininfo -id "$WINDOW_ID" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')"
xwd -silent -id "$WINDOW_ID" -out "$RESULTS/window.xwd"
XWD_COLOURS=$(tail -c $((WIN_W * WIN_H * 4)) "$RESULTS/window.xwd" | od -An -v -tx4 -w4 | sort -u | wc -l)
kill "$APP_PID"; wait "$APP_PID" 2>/dev/null || true
[ "$XWD_COLOURS" -gt 1 ] || die "xwd shows the window in one colour"

# --- 2. Idle CPU of the open window ---------------------------------------------------------

APP=$(make_app_folder idle)
say "2. idle window: $IDLE_RUNS starts, each idle for ${IDLE_S}s"
wait_quiet
part_start
for ((r = 1; r <= IDLE_RUNS; r++)); do
  write_settings "$APP"
  result=$("$FIRSTPAINT" -n "$TITLE" -o "$LOG" -t 60 -s 1 -i "$IDLE_S" -- "$APP/tarnbeck") ||
    die "the idle window was not painted (see $LOG)"
  echo "idle $r $result" >>"$RAW"
done
LOAD2=$(part_end)

# --- 3. A 1 GiB copy: tarnbeck SRC DIR /START against tarnbeck-cli SRC DIR ------------------

APP=$(make_app_folder copy)
mkdir -p "$WORK/src" "$WORK/copy"
SRC=$WORK/src/big.bin
DST=$WORK/copy/big.bin
say "writing 1 GiB of random data"
head -c "$GIB" /dev/urandom >"$SRC"
sync
cat "$SRC" >/dev/null  # page cache warm (it already is after writing)

# Runs one copy under measure; the raw row is "NAME ROUND WALL USER SYS RSS STATUS X_CPU", where
# X_CPU is the X server's CPU seconds meanwhile (it draws what the window shows).
copy_once() {  # TOOL ROUND [measure options]
  local tool=$1 round=$2; shift 2
  local x0 result status
  rm -f "$DST"
  case $tool in
    window) write_settings "$APP"; set -- "$@" -- "$APP/tarnbeck" "$SRC" "$WORK/copy" /START ;;
    cli) set -- "$@" -- "$TB_CLI" "$SRC" "$WORK/copy" ;;
  esac
  x0=$(process_cpu "$XVFB_PID")
  result=$("$MEASURE" -k "$RUN_LIMIT_S" -o "$LOG" "$@") || die "measure failed for $tool"
  echo "copy-$tool $round $result $(awk -v a="$x0" -v b="$(process_cpu "$XVFB_PID")" 'BEGIN { print b - a }')" >>"$RAW"
  read -r _ _ _ _ status <<<"$result"
  [ "$status" -eq 0 ] || die "$tool exited with $status (see $LOG)"
  [ "$(stat -c %s "$DST")" -eq "$GIB" ] || die "$tool: wrong destination size"
}

say "3. copying 1 GiB: 1 warm-up round + $ROUNDS_COPY rounds of tarnbeck /START and tarnbeck-cli"
wait_quiet
copy_once window warmup
cmp "$SRC" "$DST" || die "the window's copy differs from its source"
copy_once cli warmup
cmp "$SRC" "$DST" || die "tarnbeck-cli's copy differs from its source"
sed -i '/ warmup /d' "$RAW"
part_start
for ((r = 1; r <= ROUNDS_COPY; r++)); do
  if ((r % 2)); then copy_once window "$r"; copy_once cli "$r"
  else copy_once cli "$r"; copy_once window "$r"; fi
done
LOAD3=$(part_end)

# Where each program's CPU goes, by thread: each thread's on-CPU time, sampled every 5 ms. The
# main thread's id is the process id; the copy worker is the thread with the most CPU; Qt's own
# threads carry names (QXcbEventQueue, QDBusConnection, Thread (pooled)); the rest are the
# per-file statistics threads, named like the program.
say "3. $SAMPLED_RUNS sampled copies of each"
THREADS=$RESULTS/threads.txt
: >"$THREADS"
for ((i = 1; i <= SAMPLED_RUNS; i++)); do
  for tool in window cli; do
    copy_once "$tool" sampled -t "$RESULTS/threads-one.txt"
    awk -v tool="$tool" '{ id[NR] = $1; ns[NR] = $2; main[NR] = $7; name[NR] = $9 }
      END {
        w = 0; for (i = 1; i <= NR; i++) if (!main[i] && (w == 0 || ns[i] > ns[w])) w = i;
        for (i = 1; i <= NR; i++) {
          if (main[i]) m += ns[i]; else if (i == w) k += ns[i];
          else if (name[i] ~ /^tarnbeck/) s += ns[i]; else q += ns[i]
        }
        printf "%s %.1f %.1f %.1f %.1f %.1f %.1f\n", tool, m / 1e6, k / 1e6, s / 1e6, q / 1e6,
          (m + s + q) / 1e6, (m + k + s + q) / 1e6 }' \
      "$RESULTS/threads-one.txt" >>"$THREADS"
  done
done
sed -i '/ sampled /d' "$RAW"
rm -f "$DST" "$SRC"
T_TOTAL=$(($(date +%s) - T_START))

# --- The table ------------------------------------------------------------------------------

P_MED=$(med paint 3); P_MIN=$(column paint 3 | sort -g | head -1); P_MAX=$(column paint 3 | sort -g | tail -1)
P_RSS=$(med paint 4); P_CPU=$(med paint 5)
I_PCT=$(awk '$1 == "idle" { print 100 * $6 / $7 }' "$RAW" | median)
I_MAX=$(awk '$1 == "idle" { print 100 * $6 / $7 }' "$RAW" | sort -g | tail -1)
I_CHANGED=$(column idle 8 | sort -g | tail -1)
I_TICK=$(awk -v hz="$(getconf CLK_TCK)" -v s="$IDLE_S" 'BEGIN { print 100 / hz / s }')

W_WIN=$(med copy-window 3); W_CLI=$(med copy-cli 3)
C_WIN=$(awk '$1 == "copy-window" { print $4 + $5 }' "$RAW" | median)
C_CLI=$(awk '$1 == "copy-cli" { print $4 + $5 }' "$RAW" | median)
U_WIN=$(med copy-window 4); U_CLI=$(med copy-cli 4)
S_WIN=$(med copy-window 5); S_CLI=$(med copy-cli 5)
M_WIN=$(med copy-window 6); M_CLI=$(med copy-cli 6)
X_WIN=$(med copy-window 8); X_CLI=$(med copy-cli 8)
CPU_RATIO=$(div "$C_WIN" "$C_CLI")
PAIRED_CPU=$(awk '$1 == "copy-window" { w[$2] = $4 + $5 } $1 == "copy-cli" { c[$2] = $4 + $5 }
  END { for (r in w) if (r in c) print w[r] / c[r] }' "$RAW" | median)
C_WIN_NET=$(awk -v a="$C_WIN" -v b="$P_CPU" 'BEGIN { print a - b }')
thread_med() { awk -v tool="$1" -v n="$2" '$1 == tool { print $n }' "$THREADS" | median; }
# What the window adds, from the threads: its CPU outside the copy worker less the cli's, as a
# share of the cli's whole CPU. The worker runs the same code in both and carries nearly all
# of the run-to-run noise (see "Things this machine does to the numbers"), so this is steadier.
ADDED_PCT=$(awk -v w="$(thread_med window 6)" -v c="$(thread_med cli 6)" -v t="$(thread_med cli 7)" \
  'BEGIN { print (t > 0) ? 100 * (w - c) / t : "nan" }')

row() { printf '   %-46s %12s %12s %12s\n' "$@"; }
{
echo
echo "Tarnbeck window benchmark: $TB_VERSION (Release), Qt $QT_VERSION, Xvfb $DISPLAY 1280x1024x24," \
     "no window manager"
echo "File system: $WORK on $FS_SOURCE, $FS_TYPE, mounted at $FS_TARGET"
echo "Machine:     $(nproc) CPUs, Linux $(uname -r); page cache warm; medians; ${T_TOTAL}s in all"
echo
echo "1. Window start to first paint ($ROUNDS_PAINT starts)"
row "spawn to first painted frame, ms" "$(fmt "$(div "$P_MED" 0.001)" %.1f)"
row "  fastest-slowest, ms" "$(fmt "$(div "$P_MIN" 0.001)" %.1f)-$(fmt "$(div "$P_MAX" 0.001)" %.1f)"
row "RSS at first paint, KiB" "$P_RSS"
row "CPU used up to first paint, ms" "$(fmt "$(div "$P_CPU" 0.001)" %.0f)"
printf '   %-46s %s\n' "cross-check" "xdotool found \"$TITLE\" ${WIN_W}x${WIN_H}; xwd: $XWD_COLOURS colours"
printf '   %-46s %s%%\n' "CPU used by other processes" "$LOAD1"
echo
echo "2. Idle window ($IDLE_RUNS starts, each measured for ${IDLE_S}s from 1s after its first paint)"
row "CPU, % of one core (median / highest)" "$(fmt "$I_PCT" %.2f) / $(fmt "$I_MAX" %.2f)"
row "  (one clock tick in ${IDLE_S}s is this %)" "$(fmt "$I_TICK" %.2f)"
row "pixels changed since the first paint" "$I_CHANGED"
printf '   %-46s %s%%\n' "CPU used by other processes" "$LOAD2"
echo
echo "3. Copy a 1 GiB file ($ROUNDS_COPY rounds, order flipped every round): tarnbeck SRC DIR /START"
echo "   (window, exits at the end) against tarnbeck-cli SRC DIR"
row "" "tarnbeck" "tarnbeck-cli" "window/cli"
row "wall s (whole process)" "$(fmt "$W_WIN" %.3f)" "$(fmt "$W_CLI" %.3f)" "$(fmt "$(div "$W_WIN" "$W_CLI")" %.2f)x"
row "CPU s (user+sys, all threads)" "$(fmt "$C_WIN" %.3f)" "$(fmt "$C_CLI" %.3f)" "$(fmt "$CPU_RATIO" %.2f)x"
row "  same, median of paired rounds" "" "" "$(fmt "$PAIRED_CPU" %.2f)x"
printf '   %-46s %12s %12s %12s   <= 1.10x: %s\n' "  target: the window adds at most 10% CPU" "" "" "" \
  "$(verdict "$CPU_RATIO" "<=" 1.10)"
row "  user s / sys s" "$(fmt "$U_WIN" %.3f)/$(fmt "$S_WIN" %.3f)" "$(fmt "$U_CLI" %.3f)/$(fmt "$S_CLI" %.3f)"
row "  CPU beyond the start to first paint (part 1)" "$(fmt "$C_WIN_NET" %.3f)" "" \
  "$(fmt "$(div "$C_WIN_NET" "$C_CLI")" %.2f)x"
row "peak memory (max RSS) KiB" "$M_WIN" "$M_CLI" "$(fmt "$(div "$M_WIN" "$M_CLI")" %.1f)x"
row "X server CPU during the run, s" "$(fmt "$X_WIN" %.2f)" "$(fmt "$X_CLI" %.2f)"
echo "   CPU by thread, ms ($SAMPLED_RUNS sampled runs each, medians):"
row "  main thread (the window's event loop)" "$(thread_med window 2)" "$(thread_med cli 2)"
row "  copy worker" "$(thread_med window 3)" "$(thread_med cli 3)"
row "  statistics thread" "$(thread_med window 4)" "$(thread_med cli 4)"
row "  Qt's own threads" "$(thread_med window 5)" "$(thread_med cli 5)"
row "  all but the copy worker" "$(thread_med window 6)" "$(thread_med cli 6)"
printf '   %-46s %12s   <= 10%%: %s\n' "  added by the window, % of the cli's CPU" \
  "$(fmt "$ADDED_PCT" %.1f)%" "$(verdict "$ADDED_PCT" "<=" 10)"
printf '   %-46s %s%%\n' "CPU used by other processes" "$LOAD3"
echo "Raw runs: $RAW"
} | tee "$RESULTS/table.txt"
