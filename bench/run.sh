#!/usr/bin/env bash
# Benchmarks tarnbeck-cli side by side with GNU cp (alone, and followed by sync: the same durable
# copy) and dd and prints one table of medians. See bench/README.md for what each figure means.
# Debian 12, as root (it installs what it needs).
#
#   bench/run.sh
#
# Settings (environment):
#   BENCH_DIR=/tmp        the folder the test files go under (one file system for all of them)
#   PARTS="1 2 3 4 5 6 7" the parts to run (their numbers, as in the table)
#   ROUNDS_COPY=15        rounds of the 1 GiB copy (tarnbeck-cli, cp+sync, cp, dd in rotated order)
#   ROUNDS_RESUME=15      rounds of the resume (resume, resume --no-verify, --version)
#   ROUNDS_SMALL=8        rounds of the many-files jobs (10,000 and 1,000 files, tarnbeck-cli, cp+sync
#                         and cp)
#   STATS_RUNS=16         sampled 1 GiB copies for the statistics thread's CPU
#   LONG_GIB=4            size of the sparse file of the one long sampled copy (0: none)
#   ROUNDS_SLOW=3         rounds of the copy onto the throttled loop device (tarnbeck-cli, cp+sync)
#   SLOW_MIB=400          the size of that copy, MiB
#   SLOW_RATE_MB=10       the device's write limit, MB/s (10^6 bytes)
#   ROUNDS_KILL=3         rounds of the resume after kill -9 (five ways each)
#   KILL_GIB=2            the size of the file killed part way and resumed, GiB
#   QUIET_WAIT=30         seconds to wait, before each part, for the machine to fall idle
set -euo pipefail

SAY_TAG=bench
# shellcheck source=bench/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"  # ROOT, BUILD, BASE, QUIET_WAIT and the helpers
ROUNDS_COPY=${ROUNDS_COPY:-15}
ROUNDS_RESUME=${ROUNDS_RESUME:-15}
ROUNDS_SMALL=${ROUNDS_SMALL:-8}
STATS_RUNS=${STATS_RUNS:-16}
LONG_GIB=${LONG_GIB:-4}
ROUNDS_SLOW=${ROUNDS_SLOW:-3}
SLOW_MIB=${SLOW_MIB:-400}
SLOW_RATE_MB=${SLOW_RATE_MB:-10}
ROUNDS_KILL=${ROUNDS_KILL:-3}
KILL_GIB=${KILL_GIB:-2}
PARTS=${PARTS:-1 2 3 4 5 6 7}
want() { [[ " ${PARTS//,/ } " == *" $1 "* ]]; }

GIB=1073741824
SMALL_COUNT=10000
SMALL_SUBSET=1000
SMALL_SIZE=1024

# --- What the benchmark needs ---------------------------------------------------------------

build() {
  say "building tarnbeck-cli (Release) in $BUILD"
  build_release -- tarnbeck-cli
}

# --- Helpers (the shared ones are in common.sh) ---------------------------------------------

# Field N (1 = wall, 2 = user, 3 = sys, 4 = max RSS, 5 = status, 6 = user+sys) of the runs named
# NAME in the raw file.
field() {
  local name=$1 n=$2
  awk -v name="$name" -v n="$n" '$1 == name { f[1] = $3; f[2] = $4; f[3] = $5; f[4] = $6;
    f[5] = $7; f[6] = $4 + $5; print f[n] }' "$RAW"
}
med() { field "$1" "$2" | median; }
count_runs() { awk -v name="$1" '$1 == name' "$RAW" | wc -l; }

# Runs a command under `measure` and appends "NAME ROUND WALL USER SYS RSS STATUS" to the raw
# file. The command's standard output and error go to the log file (never a terminal).
run_measured() {
  local name=$1 round=$2; shift 2
  local result
  result=$("$MEASURE" -o "$LOG" -- "$@") || die "measure failed for: $*"
  echo "$name $round $result" >>"$RAW"
  read -r _ _ _ _ LAST_STATUS <<<"$result"
}

# cp, then GNU sync of what it wrote, as one command (one process tree, so that measure takes the
# wall and CPU time of both): the copy made durable, the work tarnbeck-cli does before it calls a
# copy complete. A large file: sync FILE FOLDER, an fsync of each (what the engine does). Many
# small files: sync -f FOLDER, one syncfs of the file system (the engine syncs small files in
# groups, with syncfs).
CP_SYNC_FILE='cp "$1" "$2/" && exec sync "$2/${1##*/}" "$2"'  # SOURCE FOLDER
CP_SYNC_MANY='d=$1; shift; cp "$@" "$d/" && exec sync -f "$d"'      # FOLDER SOURCE...

# The CPU seconds of the runs in the raw file so far: what part_end takes off the machine's busy
# time to tell the other processes' share.
ours_cpu() { awk '{ s += $4 + $5 } END { printf "%.6f\n", s }' "$RAW"; }

# --- Setup ----------------------------------------------------------------------------------

# strace: the resume's spans and the many-files job's calls; time: the cross-check of peak memory;
# mount and e2fsprogs: the slow device (losetup, mkfs.ext4); attr: setfattr, to remove the
# engine's record.
install_missing build-essential cmake ninja-build strace time util-linux coreutils procps \
  mount e2fsprogs attr
build
TB=$BUILD/cli/tarnbeck-cli
MEASURE=$BUILD/bench/measure
[ -x "$TB" ] || die "no $TB"

make_work tarnbeck-bench
open_results "$BUILD/bench-results"

FS_LINE=$(findmnt -n -o TARGET,SOURCE,FSTYPE,OPTIONS -T "$WORK")
read -r FS_TARGET FS_SOURCE FS_TYPE FS_OPTIONS <<<"$FS_LINE"
FREE_KIB=$(df -k --output=avail "$WORK" | tail -1)
need_kib=$(( (3 * GIB + LONG_GIB * GIB) / 1024 + 100 * 1024 ))
if want 6; then need_kib=$((need_kib + 2 * SLOW_MIB * 1024 + 200 * 1024)); fi
if want 7; then need_kib=$((need_kib + 2 * KILL_GIB * GIB / 1024)); fi
[ "$FREE_KIB" -gt "$need_kib" ] || die "$WORK needs about $((need_kib / 1024 / 1024)) GiB free"

say "test files in $WORK ($FS_TYPE on $FS_SOURCE, mounted at $FS_TARGET)"
mkdir -p "$WORK/src" "$WORK/copy" "$WORK/resume" "$WORK/small" "$WORK/small-dst" "$WORK/long"
SRC=$WORK/src/big.bin
say "writing 1 GiB of random data"
head -c "$GIB" /dev/urandom >"$SRC"
SMALL_FILES=()
if want 3; then
  say "writing $SMALL_COUNT files of $SMALL_SIZE bytes"
  (cd "$WORK/small" && head -c $((SMALL_COUNT * SMALL_SIZE)) /dev/urandom |
    split -b "$SMALL_SIZE" -a 5 -d - f)
  mapfile -t SMALL_FILES < <(printf '%s\n' "$WORK"/small/f*)
  [ "${#SMALL_FILES[@]}" -eq "$SMALL_COUNT" ] || die "expected $SMALL_COUNT small files"
fi
SMALL_SOME=("${SMALL_FILES[@]:0:SMALL_SUBSET}")
sync
cat "$SRC" "${SMALL_FILES[@]}" >/dev/null  # page cache warm (it already is after writing)

TB_VERSION=$("$TB" --version)
CP_VERSION=$(cp --version | head -1)
DD_VERSION=$(dd --version | head -1)
REPORTED0=$(cat /sys/module/page_reporting/parameters/reported_kib 2>/dev/null || echo "")
T_START=$(date +%s)

# --- 1. Copying 1 GiB: tarnbeck-cli, cp, dd -------------------------------------------------
# The destination is removed just before each run (untimed). Removing frees the previous run's
# page cache; running at once reuses it. The order rotates every round, so that each tool
# follows each other tool equally often and no tool always inherits the previous one's removal.

copy_once() {
  local tool=$1 round=$2
  rm -f "$WORK/copy/big.bin"
  case $tool in
    tarnbeck) run_measured copy-tarnbeck "$round" "$TB" "$SRC" "$WORK/copy" ;;
    cpsync) run_measured copy-cpsync "$round" sh -c "$CP_SYNC_FILE" sh "$SRC" "$WORK/copy" ;;
    cp) run_measured copy-cp "$round" cp "$SRC" "$WORK/copy/" ;;
    dd) run_measured copy-dd "$round" dd if="$SRC" of="$WORK/copy/big.bin" bs=64K status=none ;;
  esac
  [ "$LAST_STATUS" -eq 0 ] || die "$tool exited with $LAST_STATUS (see $LOG)"
  [ "$(stat -c %s "$WORK/copy/big.bin")" -eq "$GIB" ] || die "$tool: wrong destination size"
}

if want 1; then
say "1. copying 1 GiB: 1 warm-up round + $ROUNDS_COPY rounds of tarnbeck-cli, cp+sync, cp, dd"
wait_quiet
tools=(tarnbeck cpsync cp dd)
copy_once tarnbeck warmup
cmp "$SRC" "$WORK/copy/big.bin" || die "tarnbeck-cli's copy differs from its source"
copy_once cpsync warmup
copy_once cp warmup
copy_once dd warmup
sed -i '/ warmup /d' "$RAW"
part_start
for ((r = 1; r <= ROUNDS_COPY; r++)); do
  for k in 0 1 2 3; do copy_once "${tools[$(((r + k) % 4))]}" "$r"; done
done
LOAD1=$(part_end)

# What watching for a destination shortened under the copy costs: after each window is on the
# device, one fstat of the destination (its size against the position) and one lseek(SEEK_HOLE)
# over what was written since. strace -T of one copy gives their number and their time in the
# kernel (an upper bound: strace stops the thread at each call). The record's update
# (fsetxattr) at the same step is counted beside it.
say "1. the shortening check's calls, with strace -T"
rm -f "$WORK/copy/big.bin"
strace -f -qq -T -e trace=sync_file_range,newfstatat,fstat,lseek,fsetxattr \
  -o "$RESULTS/copy-check-strace.txt" "$TB" "$SRC" "$WORK/copy" >>"$LOG" 2>&1
# The calls that follow each wait for a window (SYNC_FILE_RANGE_WAIT_AFTER), up to the next one.
read -r CHECK_WINDOWS CHECK_CALLS CHECK_S RECORD_CALLS RECORD_S < <(awk '
  { d = $NF; gsub(/[<>]/, "", d) }
  /SYNC_FILE_RANGE_WAIT_AFTER/ { windows++; after = 1; next }
  after && /(newfstatat\([0-9]+, ""|lseek\(.*SEEK_HOLE)/ { n++; t += d; next }
  after && /fsetxattr\(/ { rn++; rt += d; after = 0 }
  END { printf "%d %d %.6f %d %.6f\n", windows, n, t, rn, rt }' "$RESULTS/copy-check-strace.txt")
rm -f "$WORK/copy/big.bin"
fi

# --- 2. Resuming a 1 GiB destination that lacks its last byte --------------------------------

resume_once() {
  local variant=$1 round=$2
  case $variant in
    version)
      run_measured resume-version "$round" "$TB" --version
      [ "$LAST_STATUS" -eq 0 ] || die "--version exited with $LAST_STATUS"
      return ;;
    verify) truncate -s -1 "$WORK/resume/big.bin"
      run_measured resume-verify "$round" "$TB" "$SRC" "$WORK/resume" ;;
    noverify) truncate -s -1 "$WORK/resume/big.bin"
      run_measured resume-noverify "$round" "$TB" --no-verify "$SRC" "$WORK/resume" ;;
  esac
  [ "$(stat -c %s "$WORK/resume/big.bin")" -eq "$GIB" ] || die "resume left a wrong size"
  # Exit status 1 with a complete destination is counted and reported, not fatal.
  [ "$LAST_STATUS" -le 1 ] || die "resume exited with $LAST_STATUS (see $LOG)"
}

if want 2; then
say "2. resuming 1 GiB lacking its last byte: $ROUNDS_RESUME rounds"
cp "$SRC" "$WORK/resume/big.bin"
sync  # the destination clean in the page cache, so that no writeback runs meanwhile
wait_quiet
variants=(verify noverify version)
resume_once verify warmup; resume_once noverify warmup; resume_once version warmup
sed -i '/ warmup /d' "$RAW"
part_start
for ((r = 1; r <= ROUNDS_RESUME; r++)); do
  for k in 0 1 2; do resume_once "${variants[$(((r + k) % 3))]}" "$r"; done
done
LOAD2=$(part_end)
cmp "$SRC" "$WORK/resume/big.bin" || die "the resumed destination differs from its source"

# The worker's span, from strace timestamps of a handful of calls only: the worker's creation
# (the main thread's first clone3) to the worker's exit, and the process's end.
SPANS=$RESULTS/resume-spans.txt
: >"$SPANS"
for i in 1 2 3 4 5; do
  truncate -s -1 "$WORK/resume/big.bin"
  strace -f -q --seccomp-bpf -ttt -e trace=execve,clone3,exit,exit_group \
    -o "$RESULTS/resume-strace.txt" "$TB" "$SRC" "$WORK/resume" >>"$LOG" 2>&1 || true
  awk 'NR == 1 { main = $1; t0 = $2 }
       $1 == main && /clone3\(/ && !w { w = $2 }
       $1 != main && / exit\(/ { we = $2 }
       $1 == main && /\+\+\+ exited/ { end = $2 }
       END { printf "%.6f %.6f %.6f\n", w - t0, we - w, end - we }' \
    "$RESULTS/resume-strace.txt" >>"$SPANS"
done
rm -f "$WORK/resume/big.bin"
fi

# --- 3. 10,000 small files as one job --------------------------------------------------------

small_once() {
  local variant=$1 round=$2 n
  rm -rf "$WORK/small-dst"; mkdir "$WORK/small-dst"; sync
  local dst=$WORK/small-dst
  case $variant in
    tb10k) n=$SMALL_COUNT; run_measured small-tarnbeck "$round" "$TB" "${SMALL_FILES[@]}" "$dst" ;;
    cpsync10k) n=$SMALL_COUNT
      run_measured small-cpsync "$round" sh -c "$CP_SYNC_MANY" sh "$dst" "${SMALL_FILES[@]}" ;;
    cp10k) n=$SMALL_COUNT; run_measured small-cp "$round" cp "${SMALL_FILES[@]}" "$dst/" ;;
    tb1k) n=$SMALL_SUBSET; run_measured some-tarnbeck "$round" "$TB" "${SMALL_SOME[@]}" "$dst" ;;
    cpsync1k) n=$SMALL_SUBSET
      run_measured some-cpsync "$round" sh -c "$CP_SYNC_MANY" sh "$dst" "${SMALL_SOME[@]}" ;;
    cp1k) n=$SMALL_SUBSET; run_measured some-cp "$round" cp "${SMALL_SOME[@]}" "$dst/" ;;
  esac
  [ "$LAST_STATUS" -eq 0 ] || die "$variant exited with $LAST_STATUS (see $LOG)"
  [ "$(find "$WORK/small-dst" -type f | wc -l)" -eq "$n" ] || die "$variant: wrong file count"
}

if want 3; then
say "3. $SMALL_COUNT files of $SMALL_SIZE bytes as one job: $ROUNDS_SMALL rounds"
wait_quiet
small_variants=(tb10k cpsync10k cp10k tb1k cpsync1k cp1k)
small_once tb10k warmup; small_once cpsync10k warmup; small_once cp10k warmup
sed -i '/ warmup /d' "$RAW"
part_start
for ((r = 1; r <= ROUNDS_SMALL; r++)); do
  for k in 0 1 2 3 4 5; do small_once "${small_variants[$(((r + k) % 6))]}" "$r"; done
done
LOAD3=$(part_end)

# Which files are opened: every openat and stat-family call, counted by path.
say "3. counting openat and stat calls with strace"
count_calls() {  # TRACE-FILE SYSCALL-PATTERN PATH-PREFIX
  grep -E "$2\(" "$1" | grep -cF "\"$3" || true
}
FILE_CALLS=openat,open,creat,stat,lstat,newfstatat,statx
rm -rf "$WORK/small-dst"; mkdir "$WORK/small-dst"; sync
strace -f -qq --seccomp-bpf -e trace="$FILE_CALLS" -o "$RESULTS/small-strace-tarnbeck.txt" \
  "$TB" "${SMALL_FILES[@]}" "$WORK/small-dst" >>"$LOG" 2>&1
rm -rf "$WORK/small-dst"; mkdir "$WORK/small-dst"; sync
strace -f -qq --seccomp-bpf -e trace="$FILE_CALLS" -o "$RESULTS/small-strace-cp.txt" \
  cp "${SMALL_FILES[@]}" "$WORK/small-dst/" >>"$LOG" 2>&1
SRC_PREFIX=$WORK/small/f
DST_PREFIX=$WORK/small-dst/f
OPEN_TB=$(count_calls "$RESULTS/small-strace-tarnbeck.txt" 'open(at)?' "$SRC_PREFIX")
OPEN_CP=$(count_calls "$RESULTS/small-strace-cp.txt" 'open(at)?' "$SRC_PREFIX")
OPEN_TB_DST=$(count_calls "$RESULTS/small-strace-tarnbeck.txt" 'open(at)?' "$DST_PREFIX")
STAT_PAT='(stat|lstat|newfstatat|fstatat64|statx)'
STAT_TB=$(count_calls "$RESULTS/small-strace-tarnbeck.txt" "$STAT_PAT" "$SRC_PREFIX")
STAT_CP=$(count_calls "$RESULTS/small-strace-cp.txt" "$STAT_PAT" "$SRC_PREFIX")
STAT_TB_DST=$(count_calls "$RESULTS/small-strace-tarnbeck.txt" "$STAT_PAT" "$DST_PREFIX")
# Every system call of the whole job, of every thread, counted by strace -c: divided by the files,
# what one file costs (the process's own start and end included, spread over them).
total_calls() {  # OUTPUT-FILE COMMAND...
  local out=$1; shift
  rm -rf "$WORK/small-dst"; mkdir "$WORK/small-dst"; sync
  strace -f -qq -c -o "$out" "$@" >>"$LOG" 2>&1
  awk '$NF == "total" { print $(NF - 2) }' "$out"
}
CALLS_TB=$(total_calls "$RESULTS/small-calls-tarnbeck.txt" "$TB" "${SMALL_FILES[@]}" "$WORK/small-dst")
CALLS_CP=$(total_calls "$RESULTS/small-calls-cp.txt" cp "${SMALL_FILES[@]}" "$WORK/small-dst/")

# Where the time goes before the first file, from when each thread was first seen (sampled
# every millisecond by measure -t): the worker appears once the command line has been read and
# the source box built; the job's statistics thread once the job-start pass (the sizes of all
# sources and destinations) is done. (strace would stop every thread at every call here.)
PHASES=$RESULTS/small-phases.txt
: >"$PHASES"
for i in 1 2 3; do
  rm -rf "$WORK/small-dst"; mkdir "$WORK/small-dst"; sync
  "$MEASURE" -t "$RESULTS/small-phase-threads.txt" -i 1 -o "$LOG" -- \
    "$TB" "${SMALL_FILES[@]}" "$WORK/small-dst" >/dev/null
  sort -k5,5g "$RESULTS/small-phase-threads.txt" |
    awk '$7 == 0 { n++; if (n == 1) w = $5; if (n == 2) s = $5 }
         END { printf "%.6f %.6f\n", w, s - w }' >>"$PHASES"
done
# Where the worker's time goes in one job: on a CPU, ready but waiting for a CPU, or blocked
# (on the file system, say), from its /proc/PID/task/TID/schedstat.
rm -rf "$WORK/small-dst"; mkdir "$WORK/small-dst"; sync
SMALL_WORKER=$("$MEASURE" -t "$RESULTS/small-threads.txt" -o "$LOG" -- "$TB" "${SMALL_FILES[@]}" "$WORK/small-dst" |
  awk -v f="$RESULTS/small-threads.txt" '{ wall = $1 } END {
    while ((getline line < f) > 0) { split(line, t, " ");
      if (t[7] == 1) { mc = t[2] } else if (t[2] > wc) { wc = t[2]; wq = t[8]; wv = t[3]; span = t[6] - t[5] } }
    printf "%.3f %.3f %.3f %.3f %d %.3f\n", wall, mc / 1e9, wc / 1e9, wq / 1e9, wv, span - wc / 1e9 - wq / 1e9 }')
read -r SW_WALL SW_MAIN SW_CPU SW_RUNQ SW_SWITCHES SW_BLOCKED <<<"$SMALL_WORKER"
rm -rf "$WORK/small-dst" "$WORK/small"
fi

# --- 4. The statistics thread's CPU while a copy runs ----------------------------------------
# Each thread's on-CPU time is sampled from /proc every 5 ms while tarnbeck-cli runs. Threads
# have no names: the main thread's id is the process id, the copy worker is the other thread
# with the most CPU, and the rest is the job's statistics thread.

THREADS_SUM=$RESULTS/threads.txt
: >"$THREADS_SUM"
classify_threads() {  # THREADS-FILE WALL -> "wall main_ns worker_ns stats_ns stats_switches"
  awk -v wall="$2" '{ tid[NR] = $1; ns[NR] = $2; vol[NR] = $3; main[NR] = $7 }
    END {
      w = 0; for (i = 1; i <= NR; i++) if (!main[i] && (w == 0 || ns[i] > ns[w])) w = i;
      for (i = 1; i <= NR; i++) {
        if (main[i]) m += ns[i]; else if (i == w) k += ns[i]; else { s += ns[i]; sv += vol[i] }
      }
      printf "%s %.0f %.0f %.0f %.0f\n", wall, m, k, s, sv }' "$1"
}
sampled_copy() {  # NAME SOURCE
  rm -f "$WORK/long/"*
  local result wall status
  result=$("$MEASURE" -t "$RESULTS/threads-one.txt" -o "$LOG" -- "$TB" "$2" "$WORK/long") ||
    die "measure failed"
  read -r wall _ _ _ status <<<"$result"
  [ "$status" -eq 0 ] || die "sampled copy exited with $status"
  echo "$1 $(classify_threads "$RESULTS/threads-one.txt" "$wall")" >>"$THREADS_SUM"
}

if want 4; then
say "4. statistics thread CPU: $STATS_RUNS sampled 1 GiB copies"
wait_quiet
for ((i = 1; i <= STATS_RUNS; i++)); do sampled_copy repeated "$SRC"; done
if [ "$LONG_GIB" -gt 0 ]; then
  say "4. statistics thread CPU: one copy of a ${LONG_GIB} GiB sparse file"
  truncate -s "${LONG_GIB}G" "$WORK/src/sparse.bin"
  sampled_copy long "$WORK/src/sparse.bin"
fi
rm -f "$WORK/long/"* "$WORK/src/sparse.bin"
fi

# --- 5. Peak memory: GNU time's %M for one run each, beside the medians of part 1 and 3 -------

if want 5; then
say "5. GNU time %M cross-check"
gnu_rss() {
  local f=$RESULTS/gnu-time.txt
  /usr/bin/time -f '%M' -o "$f" "$@" >>"$LOG" 2>&1 || die "$1 failed under /usr/bin/time"
  tail -1 "$f"
}
rm -f "$WORK/copy/big.bin"; GNU_RSS_TB=$(gnu_rss "$TB" "$SRC" "$WORK/copy")
rm -f "$WORK/copy/big.bin"; GNU_RSS_CP=$(gnu_rss cp "$SRC" "$WORK/copy/")
rm -f "$WORK/copy/big.bin"
fi

# --- 6. A durable copy onto a slow device: tarnbeck-cli against cp + sync --------------------
# An ext4 file system in an image file on a loop device, its writes limited by the kernel's block
# throttle to SLOW_RATE_MB MB/s, the speed of a cheap USB stick. On cgroup v1 the limit goes on the
# blkio hierarchy's root for this one device (v1 charges the kernel's write-back threads to the
# root, so a limit on a group of our own would let `sync` through at full speed); on cgroup v2, on
# a group of our own that the measured commands join (v2 charges write-back to the group that
# dirtied the pages). The source is on the test folder's file system, its page cache warm.

SLOW_DEV=""; SLOW_MNT=""; SLOW_NUMBERS=""; SLOW_LIMIT_FILE=""; SLOW_GROUP=""; SLOW_SKIP=""
SLOW_JOIN=()  # the prefix that runs a command in the throttled group (cgroup v2 only)

# Undoes slow_device_up, whatever part of it was done: the limit first (the unmount then does not
# wait for the throttle), then the group, the mount, the loop device.
slow_device_down() {
  if [ -n "$SLOW_LIMIT_FILE" ]; then
    if [ -n "$SLOW_GROUP" ]; then echo "$SLOW_NUMBERS wbps=max"; else echo "$SLOW_NUMBERS 0"; fi \
      >"$SLOW_LIMIT_FILE" 2>/dev/null || say "warning: the write limit stays on $SLOW_NUMBERS"
  fi
  if [ -n "$SLOW_GROUP" ]; then rmdir "$SLOW_GROUP" 2>/dev/null || say "warning: $SLOW_GROUP stays"; fi
  if [ -n "$SLOW_MNT" ] && mountpoint -q "$SLOW_MNT"; then
    umount "$SLOW_MNT" 2>/dev/null || umount -l "$SLOW_MNT" || say "warning: $SLOW_MNT stays mounted"
  fi
  if [ -n "$SLOW_DEV" ]; then losetup -d "$SLOW_DEV" || say "warning: $SLOW_DEV stays attached"; fi
  SLOW_LIMIT_FILE=""; SLOW_GROUP=""; SLOW_MNT=""; SLOW_DEV=""; SLOW_JOIN=()
}
AT_EXIT+=(slow_device_down)

# Makes the slow device: an ext4 image of SIZE bytes at IMAGE, mounted on FOLDER, writes limited to
# RATE bytes/s. On failure, returns 1 with the reason in SLOW_SKIP.
slow_device_up() {  # IMAGE FOLDER SIZE RATE
  local image=$1 folder=$2 size=$3 rate=$4 root out
  truncate -s "$size" "$image"
  # Inode tables and journal written now, into the file, not later by the kernel onto the device.
  out=$(mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 "$image" 2>&1) ||
    { SLOW_SKIP="mkfs.ext4 failed: $out"; return 1; }
  out=$(losetup --find --show "$image" 2>&1) || { SLOW_SKIP="no loop device: $out"; return 1; }
  SLOW_DEV=$out
  SLOW_NUMBERS=$(cat "/sys/block/${SLOW_DEV##*/}/dev")
  mkdir -p "$folder"
  out=$(mount -t ext4 "$SLOW_DEV" "$folder" 2>&1) || { SLOW_SKIP="mount failed: $out"; return 1; }
  SLOW_MNT=$folder
  root=$(awk '$3 == "cgroup" && $4 ~ /(^|,)blkio(,|$)/ { print $2; exit }' /proc/self/mounts)
  if [ -n "$root" ]; then
    echo "$SLOW_NUMBERS $rate" >"$root/blkio.throttle.write_bps_device" 2>/dev/null ||
      { SLOW_SKIP="cannot set $root/blkio.throttle.write_bps_device"; return 1; }
    SLOW_LIMIT_FILE=$root/blkio.throttle.write_bps_device
    SLOW_HOW="cgroup v1: '$SLOW_NUMBERS $rate' in $SLOW_LIMIT_FILE"
  else
    root=$(awk '$3 == "cgroup2" { print $2; exit }' /proc/self/mounts)
    if [ -z "$root" ] || ! grep -qw io "$root/cgroup.subtree_control" 2>/dev/null; then
      SLOW_SKIP="no block throttle: no cgroup v1 blkio, no cgroup v2 with io enabled at its root"
      return 1
    fi
    SLOW_GROUP=$root/tarnbeck-bench-$$
    mkdir "$SLOW_GROUP" || { SLOW_SKIP="cannot make $SLOW_GROUP"; SLOW_GROUP=""; return 1; }
    echo "$SLOW_NUMBERS wbps=$rate" >"$SLOW_GROUP/io.max" 2>/dev/null ||
      { SLOW_SKIP="cannot set $SLOW_GROUP/io.max"; return 1; }
    SLOW_LIMIT_FILE=$SLOW_GROUP/io.max
    SLOW_HOW="cgroup v2: '$SLOW_NUMBERS wbps=$rate' in $SLOW_LIMIT_FILE"
    # shellcheck disable=SC2016
    SLOW_JOIN=(sh -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$SLOW_GROUP")
  fi
  sync -f "$folder"
}

# The bytes the loop device has completed writing (sectors written in its stat, after the throttle).
slow_written() { awk '{ printf "%.0f\n", $7 * 512 }' "/sys/block/${SLOW_DEV##*/}/stat"; }

# One run: tarnbeck-cli, or cp then sync measured one after the other (so that the table can show
# how long cp alone seemed to take). After each command, how many of the copy's bytes the device
# had not yet taken is appended to the raw line.
slow_once() {
  local tool=$1 round=$2 dst=$SLOW_MNT/dst before
  rm -f "$dst/slow.bin"
  sync -f "$SLOW_MNT"  # the removal written, the device idle
  before=$(slow_written)
  case $tool in
    tarnbeck)
      run_measured slow-tarnbeck "$round" "${SLOW_JOIN[@]}" "$TB" "$SLOW_SRC" "$dst"
      [ "$LAST_STATUS" -eq 0 ] || die "tarnbeck-cli exited with $LAST_STATUS on the slow device"
      sed -i '$ s/$/ '"$((SLOW_BYTES - ($(slow_written) - before)))"'/' "$RAW" ;;
    cpsync)
      run_measured slow-cp "$round" "${SLOW_JOIN[@]}" cp "$SLOW_SRC" "$dst/"
      [ "$LAST_STATUS" -eq 0 ] || die "cp exited with $LAST_STATUS on the slow device"
      sed -i '$ s/$/ '"$((SLOW_BYTES - ($(slow_written) - before)))"'/' "$RAW"
      run_measured slow-sync "$round" "${SLOW_JOIN[@]}" sync "$dst/slow.bin" "$dst"
      [ "$LAST_STATUS" -eq 0 ] || die "sync exited with $LAST_STATUS on the slow device"
      sed -i '$ s/$/ '"$((SLOW_BYTES - ($(slow_written) - before)))"'/' "$RAW" ;;
  esac
  [ "$(stat -c %s "$dst/slow.bin")" -eq "$SLOW_BYTES" ] || die "$tool: wrong size on the slow device"
}

SLOW_BYTES=$((SLOW_MIB * 1048576))
SLOW_RATE=$((SLOW_RATE_MB * 1000000))
SLOW_HOW=""
if want 6 && [ "$ROUNDS_SLOW" -gt 0 ]; then
  say "6. $SLOW_MIB MiB onto a loop device throttled to $SLOW_RATE_MB MB/s: $ROUNDS_SLOW rounds" \
      "(about $((2 * ROUNDS_SLOW * SLOW_BYTES / SLOW_RATE)) s)"
  SLOW_SRC=$WORK/src/slow.bin
  head -c "$SLOW_BYTES" "$SRC" >"$SLOW_SRC"
  if [ "$(id -u)" -ne 0 ]; then
    SLOW_SKIP="needs root (loop device, mount, block throttle)"
  elif slow_device_up "$WORK/slow.img" "$WORK/slow" $((SLOW_BYTES + SLOW_BYTES / 4 + 64 * 1048576)) \
      "$SLOW_RATE"; then
    mkdir -p "$SLOW_MNT/dst"
    wait_quiet
    part_start
    for ((r = 1; r <= ROUNDS_SLOW; r++)); do
      if ((r % 2)); then slow_once tarnbeck "$r"; slow_once cpsync "$r"
      else slow_once cpsync "$r"; slow_once tarnbeck "$r"; fi
    done
    LOAD6=$(part_end)
    cmp "$SLOW_SRC" "$SLOW_MNT/dst/slow.bin" || die "the copy on the slow device differs"
  fi
  [ -z "$SLOW_SKIP" ] || say "6. skipped: $SLOW_SKIP"
  slow_device_down
  rm -f "$SLOW_SRC" "$WORK/slow.img"
fi

# --- 7. Resuming a large file after kill -9 part way --------------------------------------------
# tarnbeck-cli copies a KILL_GIB GiB file and is killed (SIGKILL) once the destination holds half
# of it; the next run continues it. What is timed is that run, from its start to the first byte it
# appends: with the engine's record on the destination (user.tarnbeck.proof), which vouches for
# what reached the device, only the head and the bytes past what it confirmed are compared; with
# --no-verify nothing is; with the record removed, the whole half is. Warm: both files in the page
# cache as the killed run left them; cold: dropped from it first (after an fsync of each, untimed).

KILL_DIR=$WORK/kill
KILL_SRC=$WORK/src/kill.bin
KILL_DST=$KILL_DIR/kill.bin

# Drops FILE's pages from the page cache (they must be clean: an fsync first).
drop_cache() { sync "$1"; dd if="$1" iflag=nocache count=0 status=none; }

kill_once() {  # VARIANT ROUND
  local variant=$1 round=$2 result status killed_at confirmed args=() grow
  rm -f "$KILL_DST"
  result=$("$MEASURE" -o "$LOG" -g "$KILL_DST" -s $((KILL_BYTES / 2)) -K -- \
    "$TB" "$KILL_SRC" "$KILL_DIR") || die "measure failed"
  echo "kill-prefix $round ${result% *}" >>"$RAW"
  read -r _ _ _ _ status _ <<<"$result"
  killed_at=$(stat -c %s "$KILL_DST")
  [ "$status" -eq 137 ] && [ "$killed_at" -lt "$KILL_BYTES" ] ||
    die "the copy to be killed at half ended with status $status at $killed_at bytes (see $LOG)"
  confirmed=$(getfattr --only-values -n user.tarnbeck.proof "$KILL_DST" 2>/dev/null |
    awk '{ print $8 }')
  case $variant in
    record-warm | record-cold) ;;
    noverify-warm) args=(--no-verify) ;;
    norecord-warm | norecord-cold) setfattr -x user.tarnbeck.proof "$KILL_DST" ||
      die "cannot remove the record (setfattr -x)" ;;
  esac
  case $variant in *-cold) drop_cache "$KILL_SRC"; drop_cache "$KILL_DST" ;; esac
  result=$("$MEASURE" -o "$LOG" -g "$KILL_DST" -K -- "$TB" "${args[@]}" "$KILL_SRC" "$KILL_DIR") ||
    die "measure failed"
  grow=${result##* }
  [ "$grow" != "-1.000000" ] || die "kill-$variant: the run appended nothing (see $LOG)"
  # NAME ROUND WALL USER SYS RSS STATUS, then: to the first appended byte, the killed run's size,
  # the bytes its record confirmed ("-" when it had none).
  echo "kill-$variant $round ${result% *} $grow $killed_at ${confirmed:--}" >>"$RAW"
}

KILL_BYTES=$((KILL_GIB * GIB))
if want 7 && [ "$ROUNDS_KILL" -gt 0 ]; then
  say "7. resuming a $KILL_GIB GiB file after kill -9 at half: $ROUNDS_KILL rounds of 5 ways"
  mkdir -p "$KILL_DIR"
  : >"$KILL_SRC"
  for ((i = 0; i < KILL_GIB; i++)); do cat "$SRC" >>"$KILL_SRC"; done
  sync "$KILL_SRC"
  kill_variants=(record-warm noverify-warm norecord-warm record-cold norecord-cold)
  wait_quiet
  part_start
  for ((r = 1; r <= ROUNDS_KILL; r++)); do
    for k in 0 1 2 3 4; do kill_once "${kill_variants[$(((r + k) % 5))]}" "$r"; done
  done
  LOAD7=$(part_end)
  rm -rf "$KILL_DIR" "$KILL_SRC"
fi

REPORTED1=$(cat /sys/module/page_reporting/parameters/reported_kib 2>/dev/null || echo "")
T_TOTAL=$(($(date +%s) - T_START))

# --- The table ------------------------------------------------------------------------------

W_TB=$(med copy-tarnbeck 1); W_CP=$(med copy-cp 1); W_DD=$(med copy-dd 1); W_CS=$(med copy-cpsync 1)
C_TB=$(med copy-tarnbeck 6); C_CP=$(med copy-cp 6); C_DD=$(med copy-dd 6); C_CS=$(med copy-cpsync 6)
THR_RATIO=$(div "$W_CP" "$W_TB")
CPU_RATIO=$(div "$C_TB" "$C_CP")
DUR_RATIO=$(div "$W_TB" "$W_CS")
# Paired per round: the ratios of each round, then their median.
PAIRED_THR=$(awk '$1 == "copy-tarnbeck" { t[$2] = $3; c[$2] = $4 + $5 }
  $1 == "copy-cp" { tc[$2] = $3; cc[$2] = $4 + $5 }
  END { for (r in t) if (r in tc) print tc[r] / t[r] }' "$RAW" | median)
PAIRED_CPU=$(awk '$1 == "copy-tarnbeck" { c[$2] = $4 + $5 } $1 == "copy-cp" { cc[$2] = $4 + $5 }
  END { for (r in c) if (r in cc) print c[r] / cc[r] }' "$RAW" | median)
# tarnbeck-cli's time over cp+sync's, paired per round: below 1 means tarnbeck-cli is faster.
paired_time() {  # NAME OTHER
  awk -v a="$1" -v b="$2" '$1 == a { t[$2] = $3 } $1 == b { o[$2] = $3 }
    END { for (r in t) if (r in o) print t[r] / o[r] }' "$RAW" | median
}
PAIRED_DUR=$(paired_time copy-tarnbeck copy-cpsync)
# The durability target: at most 1.05x cp + sync, and never above the floor of 1.15x.
durable_verdict() { awk -v v="$1" 'BEGIN { if (v == "nan") print "n/a"; else if (v <= 1.05) print "MET";
  else if (v <= 1.15) print "within the floor (1.15x)"; else print "MISSED" }'; }
ms_per_file() { fmt "$(div "$(awk -v s="$1" 'BEGIN { print s * 1000 }')" "$2")" %.3f; }
minmax() { field "$1" 1 | sort -g | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%.3f-%.3f", a, b }'; }

R_V=$(med resume-verify 1); R_N=$(med resume-noverify 1); R_VER=$(med resume-version 1)
RC_V=$(med resume-verify 6); RC_N=$(med resume-noverify 6); RC_VER=$(med resume-version 6)
R_EXTRA=$(awk -v a="$R_V" -v b="$R_VER" 'BEGIN { print a - b }')
R_EXTRA_N=$(awk -v a="$R_N" -v b="$R_VER" 'BEGIN { print a - b }')
R_BAD=$(awk '($1 == "resume-verify" || $1 == "resume-noverify") && $7 != 0' "$RAW" | wc -l)
R_ALL=$(( $(count_runs resume-verify) + $(count_runs resume-noverify) ))
SPAN_START=nan; SPAN_WORKER=nan; SPAN_EXIT=nan
if want 2; then
  SPAN_START=$(awk '{ print $1 }' "$SPANS" | median)
  SPAN_WORKER=$(awk '{ print $2 }' "$SPANS" | median)
  SPAN_EXIT=$(awk '{ print $3 }' "$SPANS" | median)
fi

S_TB=$(med small-tarnbeck 1); S_CP=$(med small-cp 1); S_CS=$(med small-cpsync 1)
SC_TB=$(med small-tarnbeck 6); SC_CP=$(med small-cp 6); SC_CS=$(med small-cpsync 6)
K_TB=$(med some-tarnbeck 1); K_CP=$(med some-cp 1); K_CS=$(med some-cpsync 1)
PAIRED_SMALL_DUR=$(paired_time small-tarnbeck small-cpsync)
PH_CLI=nan; PH_PASS=nan
if want 3; then
  PH_CLI=$(awk '{ print $1 }' "$PHASES" | median)
  PH_PASS=$(awk '{ print $2 }' "$PHASES" | median)
fi

stats_row() {  # NAME -> "runs wall worker_s stats_s stats_% main_% passes/s us/pass"
  awk -v name="$1" '$1 == name { n++; wall += $2; m += $3; k += $4; s += $5; sv += $6 }
    END { if (n == 0) { print "0"; exit }
      printf "%d %.2f %.3f %.4f %.3f %.3f %.1f %.0f\n", n, wall, k / 1e9, s / 1e9,
        100 * s / 1e9 / wall, 100 * m / 1e9 / wall, sv / wall, sv ? s / 1e3 / sv : 0 }' "$THREADS_SUM"
}
if want 4; then
  read -r ST_N ST_WALL ST_WORKER ST_STATS ST_PCT ST_MAIN ST_RATE ST_PASS <<<"$(stats_row repeated)"
  read -r SL_N SL_WALL SL_WORKER SL_STATS SL_PCT SL_MAIN SL_RATE SL_PASS <<<"$(stats_row long)"
  STATS_WORST=$(awk -v a="$ST_PCT" -v b="${SL_PCT:-0}" 'BEGIN { print (a > b) ? a : b }')
fi

M_TB=$(med copy-tarnbeck 4); M_CP=$(med copy-cp 4); M_DD=$(med copy-dd 4)
MS_TB=$(med small-tarnbeck 4); MS_CP=$(med small-cp 4)

SMALL_OPEN_VERDICT=$([ "${OPEN_TB:-0}" -eq "$SMALL_COUNT" ] && echo MET || echo MISSED)

# Part 6: wall times, and the bytes of the copy not yet on the device when each command ended
# (the raw line's eighth field).
L_TB=$(med slow-tarnbeck 1); L_CP=$(med slow-cp 1); L_SY=$(med slow-sync 1)
L_CS=$(awk -v a="$L_CP" -v b="$L_SY" 'BEGIN { if (a == "nan" || b == "nan") print "nan"; else print a + b }')
L_PAIRED=$(awk '$1 == "slow-tarnbeck" { t[$2] = $3 } $1 == "slow-cp" { c[$2] += $3 }
  $1 == "slow-sync" { c[$2] += $3 } END { for (r in t) if (r in c) print t[r] / c[r] }' "$RAW" | median)
slow_left() { awk -v name="$1" '$1 == name { print $8 }' "$RAW" | median; }
L_LEFT_TB=$(slow_left slow-tarnbeck); L_LEFT_CP=$(slow_left slow-cp); L_LEFT_SY=$(slow_left slow-sync)
L_RATE_TB=$(div "$SLOW_BYTES" "$(awk -v w="$L_TB" 'BEGIN { print w * 1e6 }')")
L_RATE_CS=$(div "$SLOW_BYTES" "$(awk -v w="$L_CS" 'BEGIN { print w * 1e6 }')")

# Part 7: per way, the median seconds to the first appended byte, and of the bytes the resumed run
# had to compare (the killed run's size less what its record confirmed; all of it without one).
kill_row() {  # WAY -> "to_first_byte_s wall_s compared_MiB runs"
  awk -v name="kill-$1" '$1 == name { n++; g[n] = $8; w[n] = $3
      c[n] = (name ~ /noverify/) ? 0 : ($10 == "-" || name ~ /norecord/) ? $9 : $9 - $10 }
    function med(a,   i, j, t) { for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++)
        if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
      return (n % 2) ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
    END { if (n == 0) { print "nan nan nan 0"; exit }
      printf "%.3f %.3f %.1f %d\n", med(g), med(w), med(c) / 1048576, n }' "$RAW"
}

{
echo
echo "Tarnbeck benchmark: $TB_VERSION (Release) against $CP_VERSION and $DD_VERSION"
echo "File system: $WORK on $FS_SOURCE, $FS_TYPE, mounted at $FS_TARGET ($FS_OPTIONS)"
echo "             (findmnt -T; source and every destination on this one file system)"
echo "Machine:     $(nproc) CPUs, Linux $(uname -r), $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo) RAM;" \
     "page cache warm; stderr to a file; medians; ${T_TOTAL}s in all"
echo
if want 1; then
echo "1. Copy a 1 GiB file of random data ($ROUNDS_COPY rounds, order rotated every round)"
echo "   tarnbeck-cli ends with the copy on the device; so does cp+sync (cp, then sync of the file"
echo "   and its folder); cp and dd end with it in the page cache."
printf '   %-34s %12s %10s %16s   %s\n' "" "tarnbeck-cli" "cp+sync" "tarnbeck/cp+sync" "target <= 1.05x (floor 1.15x)"
printf '   %-34s %12s %10s %15sx   %s\n' "wall s" "$(fmt "$W_TB" %.3f)" "$(fmt "$W_CS" %.3f)" "$(fmt "$DUR_RATIO" %.2f)" "$(durable_verdict "$DUR_RATIO")"
printf '   %-34s %12s %10s %15sx   %s\n' "  same, median of paired rounds" "" "" "$(fmt "$PAIRED_DUR" %.2f)" "$(durable_verdict "$PAIRED_DUR")"
printf '   %-34s %12s %10s\n' "wall s, fastest-slowest" "$(minmax copy-tarnbeck)" "$(minmax copy-cpsync)"
printf '   %-34s %12s %10s\n' "CPU s (user+sys)" "$(fmt "$C_TB" %.3f)" "$(fmt "$C_CS" %.3f)"
printf '   %-34s %s windows, %s calls, %s ms in the kernel (strace -T, upper bound)\n' \
  "shortening check, one copy" "$CHECK_WINDOWS" "$CHECK_CALLS" "$(fmt "$(div "$CHECK_S" 0.001)" %.3f)"
printf '   %-34s %s calls, %s ms in the kernel\n' "record updates, one copy" "$RECORD_CALLS" \
  "$(fmt "$(div "$RECORD_S" 0.001)" %.3f)"
echo "   Beside the tools that leave the copy in the page cache:"
printf '   %-34s %12s %10s %10s %13s\n' "" "tarnbeck-cli" "cp" "dd bs=64K" "tarnbeck/cp"
printf '   %-34s %12s %10s %10s\n' "wall s" "$(fmt "$W_TB" %.3f)" "$(fmt "$W_CP" %.3f)" "$(fmt "$W_DD" %.3f)"
printf '   %-34s %12s %10s %10s\n' "wall s, fastest-slowest" "$(minmax copy-tarnbeck)" "$(minmax copy-cp)" "$(minmax copy-dd)"
printf '   %-34s %12s %10s %10s %12sx\n' "throughput GiB/s (cp_time/tb_time)" \
  "$(fmt "$(div 1 "$W_TB")" %.2f)" "$(fmt "$(div 1 "$W_CP")" %.2f)" "$(fmt "$(div 1 "$W_DD")" %.2f)" \
  "$(fmt "$THR_RATIO" %.2f)"
printf '   %-34s %12s %10s %10s %12sx\n' "  same, median of paired rounds" "" "" "" "$(fmt "$PAIRED_THR" %.2f)"
printf '   %-34s %12s %10s %10s\n' "CPU s (user+sys)" "$(fmt "$C_TB" %.3f)" "$(fmt "$C_CP" %.3f)" "$(fmt "$C_DD" %.3f)"
printf '   %-34s %12s %10s %10s %12sx\n' "CPU s per GiB" \
  "$(fmt "$C_TB" %.3f)" "$(fmt "$C_CP" %.3f)" "$(fmt "$C_DD" %.3f)" "$(fmt "$CPU_RATIO" %.2f)"
printf '   %-34s %12s %10s %10s %12sx\n' "  same, median of paired rounds" "" "" "" "$(fmt "$PAIRED_CPU" %.2f)"
printf '   %-34s %s%%\n' "CPU used by other processes" "$LOAD1"
echo
fi
if want 2; then
echo "2. Resume a 1 GiB destination that lacks its last byte ($ROUNDS_RESUME rounds)"
echo "   No record vouches for a destination cut short by truncate: with verify on, its whole prefix"
echo "   is compared with the source before the last byte is appended (part 7 shows the quick path)."
printf '   %-52s %10s %10s\n' "" "wall ms" "CPU ms"
printf '   %-52s %10s %10s\n' "tarnbeck-cli SRC DEST (verify on)" "$(fmt "$(div "$R_V" 0.001)" %.2f)" "$(fmt "$(div "$RC_V" 0.001)" %.2f)"
printf '   %-52s %10s %10s\n' "tarnbeck-cli --no-verify SRC DEST" "$(fmt "$(div "$R_N" 0.001)" %.2f)" "$(fmt "$(div "$RC_N" 0.001)" %.2f)"
printf '   %-52s %10s %10s\n' "tarnbeck-cli --version (process start and exit)" "$(fmt "$(div "$R_VER" 0.001)" %.2f)" "$(fmt "$(div "$RC_VER" 0.001)" %.2f)"
printf '   %-52s %10s %10s\n' "resume beyond start and exit (verify on / off)" \
  "$(fmt "$(div "$R_EXTRA" 0.001)" %.2f) / $(fmt "$(div "$R_EXTRA_N" 0.001)" %.2f)" ""
printf '   %-52s %10s\n' "engine: worker start to worker end (strace, at most)" \
  "$(fmt "$(div "$SPAN_WORKER" 0.001)" %.2f)"
printf '   %-52s %10s\n' "the prefix compared, GiB/s (verify on)" "$(fmt "$(div 1 "$R_EXTRA")" %.2f)"
printf '   %-52s %10s\n' "  exec to worker created (strace)" "$(fmt "$(div "$SPAN_START" 0.001)" %.2f)"
printf '   %-52s %10s\n' "  worker ended to process end (strace)" "$(fmt "$(div "$SPAN_EXIT" 0.001)" %.2f)"
printf '   %-52s %s of %s\n' "runs that exited 1 although the copy was complete" "$R_BAD" "$R_ALL"
printf '   %-52s %s%%\n' "CPU used by other processes" "$LOAD2"
echo
fi
if want 3; then
echo "3. $SMALL_COUNT files of $SMALL_SIZE bytes, one job: tarnbeck-cli F1..F$SMALL_COUNT DEST ($ROUNDS_SMALL rounds)"
printf '   %-52s %12s %10s %16s\n' "" "tarnbeck-cli" "cp+sync" "tarnbeck/cp+sync"
printf '   %-52s %12s %10s %15sx   target <= 1.05x (floor 1.15x): %s\n' "$SMALL_COUNT-file job wall s (cp+sync: sync -f, a syncfs)" "$(fmt "$S_TB" %.3f)" "$(fmt "$S_CS" %.3f)" "$(fmt "$(div "$S_TB" "$S_CS")" %.2f)" "$(durable_verdict "$(div "$S_TB" "$S_CS")")"
printf '   %-52s %12s %10s %15sx   %s\n' "  same, median of paired rounds" "" "" "$(fmt "$PAIRED_SMALL_DUR" %.2f)" "$(durable_verdict "$PAIRED_SMALL_DUR")"
printf '   %-52s %12s %10s\n' "$SMALL_COUNT-file job wall s, fastest-slowest" "$(minmax small-tarnbeck)" "$(minmax small-cpsync)"
printf '   %-52s %12s %10s\n' "ms per file, $SMALL_SUBSET-file job (first $SMALL_SUBSET files)" "$(ms_per_file "$K_TB" "$SMALL_SUBSET")" "$(ms_per_file "$K_CS" "$SMALL_SUBSET")"
echo "   Beside cp, which leaves the copies in the page cache:"
printf '   %-52s %12s %10s %12s\n' "" "tarnbeck-cli" "cp" "tarnbeck/cp"
printf '   %-52s %12s %10s %11sx\n' "$SMALL_COUNT-file job wall s" "$(fmt "$S_TB" %.3f)" "$(fmt "$S_CP" %.3f)" "$(fmt "$(div "$S_TB" "$S_CP")" %.1f)"
printf '   %-52s %12s %10s\n' "$SMALL_COUNT-file job wall s, fastest-slowest" "$(minmax small-tarnbeck)" "$(minmax small-cp)"
printf '   %-52s %12s %10s %11sx\n' "$SMALL_COUNT-file job CPU s (user+sys)" "$(fmt "$SC_TB" %.3f)" "$(fmt "$SC_CP" %.3f)" "$(fmt "$(div "$SC_TB" "$SC_CP")" %.1f)"
printf '   %-52s %12s %10s\n' "ms per file, $SMALL_COUNT-file job" "$(ms_per_file "$S_TB" "$SMALL_COUNT")" "$(ms_per_file "$S_CP" "$SMALL_COUNT")"
printf '   %-52s %12s %10s\n' "ms per file, $SMALL_SUBSET-file job (first $SMALL_SUBSET files)" "$(ms_per_file "$K_TB" "$SMALL_SUBSET")" "$(ms_per_file "$K_CP" "$SMALL_SUBSET")"
printf '   %-52s %12s\n' "exec to worker created (command line, source box) s" "$(fmt "$PH_CLI" %.3f)"
printf '   %-52s %12s\n' "job-start pass (worker created to first file) s" "$(fmt "$PH_PASS" %.3f)"
printf '   %-52s %12s\n' "one sampled job: wall s" "$SW_WALL"
printf '   %-52s %12s\n' "  main thread on a CPU s (before the worker starts)" "$SW_MAIN"
printf '   %-52s %12s\n' "  worker on a CPU s" "$SW_CPU"
printf '   %-52s %12s\n' "  worker ready, waiting for a CPU s" "$SW_RUNQ"
printf '   %-52s %12s   (%s voluntary switches)\n' "  worker blocked s" "$SW_BLOCKED" "$SW_SWITCHES"
printf '   %-52s %12s %10s   target %s (one per copy): %s\n' "openat calls on the source files" "$OPEN_TB" "$OPEN_CP" "$SMALL_COUNT" "$SMALL_OPEN_VERDICT"
printf '   %-52s %12s\n' "openat calls on the destination files" "$OPEN_TB_DST"
printf '   %-52s %12s %10s\n' "stat-family calls on the source files" "$STAT_TB" "$STAT_CP"
printf '   %-52s %12s\n' "stat-family calls on the destination files" "$STAT_TB_DST"
printf '   %-52s %12s %10s   (by call: small-calls-*.txt)\n' "system calls per file, all threads" "$(div "$CALLS_TB" "$SMALL_COUNT")" "$(div "$CALLS_CP" "$SMALL_COUNT")"
printf '   %-52s %s%%\n' "CPU used by other processes" "$LOAD3"
echo
fi
if want 4; then
echo "4. Statistics thread CPU while a copy runs (threads sampled from /proc every 5 ms)"
printf '   %-28s %5s %8s %10s %10s %9s %9s %9s %8s\n' "" "runs" "wall s" "worker s" "stats s" "stats %" "main %" "passes/s" "us/pass"
printf '   %-28s %5s %8s %10s %10s %9s %9s %9s %8s\n' "1 GiB copy, repeated" "$ST_N" "$ST_WALL" "$ST_WORKER" "$ST_STATS" "$ST_PCT" "$ST_MAIN" "$ST_RATE" "$ST_PASS"
if [ "${SL_N:-0}" != 0 ]; then
printf '   %-28s %5s %8s %10s %10s %9s %9s %9s %8s\n' "${LONG_GIB} GiB sparse file, once" "$SL_N" "$SL_WALL" "$SL_WORKER" "$SL_STATS" "$SL_PCT" "$SL_MAIN" "$SL_RATE" "$SL_PASS"
fi
printf '   %-28s statistics thread below 1%% of one core: %s (worst %s%%)\n' "target" "$(verdict "$STATS_WORST" "<=" 1)" "$STATS_WORST"
echo
fi
if want 5; then
echo "5. Peak memory (max RSS KiB, median; ru_maxrss = GNU time %M)"
printf '   %-34s %12s %10s %10s\n' "" "tarnbeck-cli" "cp" "dd bs=64K"
printf '   %-34s %12s %10s %10s\n' "1 GiB copy" "$M_TB" "$M_CP" "$M_DD"
printf '   %-34s %12s %10s\n' "1 GiB copy, /usr/bin/time -f %M" "$GNU_RSS_TB" "$GNU_RSS_CP"
printf '   %-34s %12s %10s\n' "$SMALL_COUNT-file job" "$MS_TB" "$MS_CP"
echo
fi
if want 6; then
echo "6. $SLOW_MIB MiB onto a slow device: ext4 on a loop device, writes throttled to $SLOW_RATE_MB MB/s ($ROUNDS_SLOW rounds)"
if [ -n "$SLOW_SKIP" ]; then
  echo "   skipped: $SLOW_SKIP"
else
  echo "   throttle: $SLOW_HOW"
  printf '   %-40s %10s %22s\n' "" "wall s" "not on the device, MB"
  printf '   %-40s %10s %22s\n' "tarnbeck-cli SRC DEST" "$(fmt "$L_TB" %.2f)" "$(fmt "$(div "$L_LEFT_TB" 1e6)" %.1f)"
  printf '   %-40s %10s %22s\n' "cp SRC DEST/ (ends: page cache)" "$(fmt "$L_CP" %.2f)" "$(fmt "$(div "$L_LEFT_CP" 1e6)" %.1f)"
  printf '   %-40s %10s %22s\n' "  then sync FILE DEST" "$(fmt "$L_SY" %.2f)" "$(fmt "$(div "$L_LEFT_SY" 1e6)" %.1f)"
  printf '   %-40s %10s\n' "cp + sync" "$(fmt "$L_CS" %.2f)"
  printf '   %-40s %10s   target <= 1.05x (floor 1.15x): %s\n' "tarnbeck / (cp + sync), paired" "$(fmt "$L_PAIRED" %.3f)x" "$(durable_verdict "$L_PAIRED")"
  printf '   %-40s %10s %10s\n' "MB/s to the device (tarnbeck, cp+sync)" "$(fmt "$L_RATE_TB" %.2f)" "$(fmt "$L_RATE_CS" %.2f)"
  printf '   %-40s %s%%\n' "CPU used by other processes" "${LOAD6:-}"
fi
echo
fi
if want 7; then
echo "7. Resume a $KILL_GIB GiB copy after kill -9 at half ($ROUNDS_KILL rounds): time to its first appended byte"
printf '   %-46s %12s %10s %14s\n' "" "first byte s" "wall s" "compared MiB"
for way in record-warm noverify-warm norecord-warm record-cold norecord-cold; do
  read -r K_G K_W K_C K_N <<<"$(kill_row "$way")"
  case $way in
    record-warm) label="record kept (the quick path), cache warm" ;;
    noverify-warm) label="--no-verify, cache warm" ;;
    norecord-warm) label="record removed (setfattr -x), cache warm" ;;
    record-cold) label="record kept, cache dropped" ;;
    norecord-cold) label="record removed, cache dropped" ;;
  esac
  printf '   %-46s %12s %10s %14s\n' "$label" "$(fmt "$K_G" %.3f)" "$(fmt "$K_W" %.2f)" "$K_C"
done
printf '   %-46s %s%%\n' "CPU used by other processes" "${LOAD7:-}"
fi
if [ -n "$REPORTED0" ] && [ -n "$REPORTED1" ]; then
  echo
  echo "Note: this VM returns free memory to its host (virtio-balloon free page reporting):" \
       "$(( (REPORTED1 - REPORTED0) / 1024 )) MiB reported during the run."
  echo "      A copy into memory that was returned must fault it back in and runs 2-4x slower;" \
       "see bench/README.md."
fi
echo "Raw runs: $RAW"
} | tee "$RESULTS/table.txt"
