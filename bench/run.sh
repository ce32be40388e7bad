#!/usr/bin/env bash
# Benchmarks tarnbeck-cli side by side with GNU cp and dd and prints one table of medians.
# See bench/README.md for what each figure means. Debian 12, as root (it installs what it needs).
#
#   bench/run.sh
#
# Settings (environment):
#   BENCH_DIR=/tmp        the folder the test files go under (one file system for all of them)
#   ROUNDS_COPY=15        rounds of the 1 GiB copy (tarnbeck-cli, cp, dd in rotated order)
#   ROUNDS_RESUME=15      rounds of the resume (resume, resume --no-verify, --version)
#   ROUNDS_SMALL=8        rounds of the many-files jobs (10,000 and 1,000 files, tarnbeck-cli and cp)
#   STATS_RUNS=16         sampled 1 GiB copies for the statistics thread's CPU
#   LONG_GIB=4            size of the sparse file of the one long sampled copy (0: none)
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

# The CPU seconds of the runs in the raw file so far: what part_end takes off the machine's busy
# time to tell the other processes' share.
ours_cpu() { awk '{ s += $4 + $5 } END { printf "%.6f\n", s }' "$RAW"; }

# --- Setup ----------------------------------------------------------------------------------

# strace: the resume's spans and the many-files job's calls; time: the cross-check of peak memory.
install_missing build-essential cmake ninja-build strace time util-linux coreutils procps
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
[ "$FREE_KIB" -gt "$need_kib" ] || die "$WORK needs about $((need_kib / 1024 / 1024)) GiB free"

say "test files in $WORK ($FS_TYPE on $FS_SOURCE, mounted at $FS_TARGET)"
mkdir -p "$WORK/src" "$WORK/copy" "$WORK/resume" "$WORK/small" "$WORK/small-dst" "$WORK/long"
SRC=$WORK/src/big.bin
say "writing 1 GiB of random data"
head -c "$GIB" /dev/urandom >"$SRC"
say "writing $SMALL_COUNT files of $SMALL_SIZE bytes"
(cd "$WORK/small" && head -c $((SMALL_COUNT * SMALL_SIZE)) /dev/urandom |
  split -b "$SMALL_SIZE" -a 5 -d - f)
mapfile -t SMALL_FILES < <(printf '%s\n' "$WORK"/small/f*)
[ "${#SMALL_FILES[@]}" -eq "$SMALL_COUNT" ] || die "expected $SMALL_COUNT small files"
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
    cp) run_measured copy-cp "$round" cp "$SRC" "$WORK/copy/" ;;
    dd) run_measured copy-dd "$round" dd if="$SRC" of="$WORK/copy/big.bin" bs=64K status=none ;;
  esac
  [ "$LAST_STATUS" -eq 0 ] || die "$tool exited with $LAST_STATUS (see $LOG)"
  [ "$(stat -c %s "$WORK/copy/big.bin")" -eq "$GIB" ] || die "$tool: wrong destination size"
}

say "1. copying 1 GiB: 1 warm-up round + $ROUNDS_COPY rounds of tarnbeck-cli, cp, dd"
wait_quiet
tools=(tarnbeck cp dd)
copy_once tarnbeck warmup
cmp "$SRC" "$WORK/copy/big.bin" || die "tarnbeck-cli's copy differs from its source"
copy_once cp warmup
copy_once dd warmup
sed -i '/ warmup /d' "$RAW"
part_start
for ((r = 1; r <= ROUNDS_COPY; r++)); do
  for k in 0 1 2; do copy_once "${tools[$(((r + k) % 3))]}" "$r"; done
done
LOAD1=$(part_end)
rm -f "$WORK/copy/big.bin"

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

# --- 3. 10,000 small files as one job --------------------------------------------------------

small_once() {
  local variant=$1 round=$2 n
  rm -rf "$WORK/small-dst"; mkdir "$WORK/small-dst"; sync
  local dst=$WORK/small-dst
  case $variant in
    tb10k) n=$SMALL_COUNT; run_measured small-tarnbeck "$round" "$TB" "${SMALL_FILES[@]}" "$dst" ;;
    cp10k) n=$SMALL_COUNT; run_measured small-cp "$round" cp "${SMALL_FILES[@]}" "$dst/" ;;
    tb1k) n=$SMALL_SUBSET; run_measured some-tarnbeck "$round" "$TB" "${SMALL_SOME[@]}" "$dst" ;;
    cp1k) n=$SMALL_SUBSET; run_measured some-cp "$round" cp "${SMALL_SOME[@]}" "$dst/" ;;
  esac
  [ "$LAST_STATUS" -eq 0 ] || die "$variant exited with $LAST_STATUS (see $LOG)"
  [ "$(find "$WORK/small-dst" -type f | wc -l)" -eq "$n" ] || die "$variant: wrong file count"
}

say "3. $SMALL_COUNT files of $SMALL_SIZE bytes as one job: $ROUNDS_SMALL rounds"
wait_quiet
small_variants=(tb10k cp10k tb1k cp1k)
small_once tb10k warmup; small_once cp10k warmup
sed -i '/ warmup /d' "$RAW"
part_start
for ((r = 1; r <= ROUNDS_SMALL; r++)); do
  for k in 0 1 2 3; do small_once "${small_variants[$(((r + k) % 4))]}" "$r"; done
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

# Where the time goes before the first file: the main thread's first clone3 starts the worker
# (the command line and the source box are done); the worker's first clone3 starts the first
# job's statistics thread (the job-start pass is done). Only clone3 is traced, so these two
# spans are not slowed by strace.
PHASES=$RESULTS/small-phases.txt
: >"$PHASES"
for i in 1 2 3; do
  rm -rf "$WORK/small-dst"; mkdir "$WORK/small-dst"; sync
  strace -f -qq --seccomp-bpf -ttt -e trace=execve,clone3 -o "$RESULTS/small-clone.txt" \
    "$TB" "${SMALL_FILES[@]}" "$WORK/small-dst" >>"$LOG" 2>&1
  awk 'NR == 1 { t0 = $2 } /clone3\(/ { n++; if (n == 1) c1 = $2; if (n == 2) c2 = $2 }
       END { printf "%.6f %.6f\n", c1 - t0, c2 - c1 }' "$RESULTS/small-clone.txt" >>"$PHASES"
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

say "4. statistics thread CPU: $STATS_RUNS sampled 1 GiB copies"
wait_quiet
for ((i = 1; i <= STATS_RUNS; i++)); do sampled_copy repeated "$SRC"; done
if [ "$LONG_GIB" -gt 0 ]; then
  say "4. statistics thread CPU: one copy of a ${LONG_GIB} GiB sparse file"
  truncate -s "${LONG_GIB}G" "$WORK/src/sparse.bin"
  sampled_copy long "$WORK/src/sparse.bin"
fi
rm -f "$WORK/long/"* "$WORK/src/sparse.bin"

# --- 5. Peak memory: GNU time's %M for one run each, beside the medians of part 1 and 3 -------

say "5. GNU time %M cross-check"
gnu_rss() {
  local f=$RESULTS/gnu-time.txt
  /usr/bin/time -f '%M' -o "$f" "$@" >>"$LOG" 2>&1 || die "$1 failed under /usr/bin/time"
  tail -1 "$f"
}
rm -f "$WORK/copy/big.bin"; GNU_RSS_TB=$(gnu_rss "$TB" "$SRC" "$WORK/copy")
rm -f "$WORK/copy/big.bin"; GNU_RSS_CP=$(gnu_rss cp "$SRC" "$WORK/copy/")
rm -f "$WORK/copy/big.bin"

REPORTED1=$(cat /sys/module/page_reporting/parameters/reported_kib 2>/dev/null || echo "")
T_TOTAL=$(($(date +%s) - T_START))

# --- The table ------------------------------------------------------------------------------

W_TB=$(med copy-tarnbeck 1); W_CP=$(med copy-cp 1); W_DD=$(med copy-dd 1)
C_TB=$(med copy-tarnbeck 6); C_CP=$(med copy-cp 6); C_DD=$(med copy-dd 6)
THR_RATIO=$(div "$W_CP" "$W_TB")
CPU_RATIO=$(div "$C_TB" "$C_CP")
# Paired per round: the ratios of each round, then their median.
PAIRED_THR=$(awk '$1 == "copy-tarnbeck" { t[$2] = $3; c[$2] = $4 + $5 }
  $1 == "copy-cp" { tc[$2] = $3; cc[$2] = $4 + $5 }
  END { for (r in t) if (r in tc) print tc[r] / t[r] }' "$RAW" | median)
PAIRED_CPU=$(awk '$1 == "copy-tarnbeck" { c[$2] = $4 + $5 } $1 == "copy-cp" { cc[$2] = $4 + $5 }
  END { for (r in c) if (r in cc) print c[r] / cc[r] }' "$RAW" | median)
ms_per_file() { fmt "$(div "$(awk -v s="$1" 'BEGIN { print s * 1000 }')" "$2")" %.3f; }
minmax() { field "$1" 1 | sort -g | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%.3f-%.3f", a, b }'; }

R_V=$(med resume-verify 1); R_N=$(med resume-noverify 1); R_VER=$(med resume-version 1)
RC_V=$(med resume-verify 6); RC_N=$(med resume-noverify 6); RC_VER=$(med resume-version 6)
R_EXTRA=$(awk -v a="$R_V" -v b="$R_VER" 'BEGIN { print a - b }')
R_EXTRA_N=$(awk -v a="$R_N" -v b="$R_VER" 'BEGIN { print a - b }')
R_BAD=$(awk '($1 == "resume-verify" || $1 == "resume-noverify") && $7 != 0' "$RAW" | wc -l)
R_ALL=$(( $(count_runs resume-verify) + $(count_runs resume-noverify) ))
SPAN_START=$(awk '{ print $1 }' "$SPANS" | median)
SPAN_WORKER=$(awk '{ print $2 }' "$SPANS" | median)
SPAN_EXIT=$(awk '{ print $3 }' "$SPANS" | median)

S_TB=$(med small-tarnbeck 1); S_CP=$(med small-cp 1)
SC_TB=$(med small-tarnbeck 6); SC_CP=$(med small-cp 6)
K_TB=$(med some-tarnbeck 1); K_CP=$(med some-cp 1)
PH_CLI=$(awk '{ print $1 }' "$PHASES" | median)
PH_PASS=$(awk '{ print $2 }' "$PHASES" | median)

stats_row() {  # NAME -> "runs wall worker_s stats_s stats_% main_% passes/s us/pass"
  awk -v name="$1" '$1 == name { n++; wall += $2; m += $3; k += $4; s += $5; sv += $6 }
    END { if (n == 0) { print "0"; exit }
      printf "%d %.2f %.3f %.4f %.3f %.3f %.1f %.0f\n", n, wall, k / 1e9, s / 1e9,
        100 * s / 1e9 / wall, 100 * m / 1e9 / wall, sv / wall, sv ? s / 1e3 / sv : 0 }' "$THREADS_SUM"
}
read -r ST_N ST_WALL ST_WORKER ST_STATS ST_PCT ST_MAIN ST_RATE ST_PASS <<<"$(stats_row repeated)"
read -r SL_N SL_WALL SL_WORKER SL_STATS SL_PCT SL_MAIN SL_RATE SL_PASS <<<"$(stats_row long)"
STATS_WORST=$(awk -v a="$ST_PCT" -v b="${SL_PCT:-0}" 'BEGIN { print (a > b) ? a : b }')

M_TB=$(med copy-tarnbeck 4); M_CP=$(med copy-cp 4); M_DD=$(med copy-dd 4)
MS_TB=$(med small-tarnbeck 4); MS_CP=$(med small-cp 4)

SMALL_OPEN_VERDICT=$([ "$OPEN_TB" -eq "$SMALL_COUNT" ] && echo MET || echo MISSED)
RESUME_VERDICT=$(verdict "$(awk -v v="$SPAN_WORKER" 'BEGIN { print v * 1000 }')" "<=" 50)

{
echo
echo "Tarnbeck benchmark: $TB_VERSION (Release) against $CP_VERSION and $DD_VERSION"
echo "File system: $WORK on $FS_SOURCE, $FS_TYPE, mounted at $FS_TARGET ($FS_OPTIONS)"
echo "             (findmnt -T; source and every destination on this one file system)"
echo "Machine:     $(nproc) CPUs, Linux $(uname -r), $(awk '/MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo) RAM;" \
     "page cache warm; no fsync by any tool; stderr to a file; medians; ${T_TOTAL}s in all"
echo
echo "1. Copy a 1 GiB file of random data ($ROUNDS_COPY rounds, order rotated every round)"
printf '   %-34s %12s %10s %10s %13s   %s\n' "" "tarnbeck-cli" "cp" "dd bs=64K" "tarnbeck/cp" "target"
printf '   %-34s %12s %10s %10s\n' "wall s" "$(fmt "$W_TB" %.3f)" "$(fmt "$W_CP" %.3f)" "$(fmt "$W_DD" %.3f)"
printf '   %-34s %12s %10s %10s\n' "wall s, fastest-slowest" "$(minmax copy-tarnbeck)" "$(minmax copy-cp)" "$(minmax copy-dd)"
printf '   %-34s %12s %10s %10s %12sx   >= 0.90x (aim 1.0x): %s\n' "throughput GiB/s (cp_time/tb_time)" \
  "$(fmt "$(div 1 "$W_TB")" %.2f)" "$(fmt "$(div 1 "$W_CP")" %.2f)" "$(fmt "$(div 1 "$W_DD")" %.2f)" \
  "$(fmt "$THR_RATIO" %.2f)" "$(verdict "$THR_RATIO" ">=" 0.90)"
printf '   %-34s %12s %10s %10s %12sx\n' "  same, median of paired rounds" "" "" "" "$(fmt "$PAIRED_THR" %.2f)"
printf '   %-34s %12s %10s %10s\n' "CPU s (user+sys)" "$(fmt "$C_TB" %.3f)" "$(fmt "$C_CP" %.3f)" "$(fmt "$C_DD" %.3f)"
printf '   %-34s %12s %10s %10s %12sx   <= 1.15x: %s\n' "CPU s per GiB" \
  "$(fmt "$C_TB" %.3f)" "$(fmt "$C_CP" %.3f)" "$(fmt "$C_DD" %.3f)" "$(fmt "$CPU_RATIO" %.2f)" \
  "$(verdict "$CPU_RATIO" "<=" 1.15)"
printf '   %-34s %12s %10s %10s %12sx\n' "  same, median of paired rounds" "" "" "" "$(fmt "$PAIRED_CPU" %.2f)"
printf '   %-34s %s%%\n' "CPU used by other processes" "$LOAD1"
echo
echo "2. Resume a 1 GiB destination that lacks its last byte ($ROUNDS_RESUME rounds)"
printf '   %-52s %10s %10s\n' "" "wall ms" "CPU ms"
printf '   %-52s %10s %10s\n' "tarnbeck-cli SRC DEST (verify on)" "$(fmt "$(div "$R_V" 0.001)" %.2f)" "$(fmt "$(div "$RC_V" 0.001)" %.2f)"
printf '   %-52s %10s %10s\n' "tarnbeck-cli --no-verify SRC DEST" "$(fmt "$(div "$R_N" 0.001)" %.2f)" "$(fmt "$(div "$RC_N" 0.001)" %.2f)"
printf '   %-52s %10s %10s\n' "tarnbeck-cli --version (process start and exit)" "$(fmt "$(div "$R_VER" 0.001)" %.2f)" "$(fmt "$(div "$RC_VER" 0.001)" %.2f)"
printf '   %-52s %10s %10s\n' "resume beyond start and exit (verify on / off)" \
  "$(fmt "$(div "$R_EXTRA" 0.001)" %.2f) / $(fmt "$(div "$R_EXTRA_N" 0.001)" %.2f)" ""
printf '   %-52s %10s   target < 50 ms: %s\n' "engine: worker start to worker end (strace, at most)" \
  "$(fmt "$(div "$SPAN_WORKER" 0.001)" %.2f)" "$RESUME_VERDICT"
printf '   %-52s %10s\n' "  exec to worker created (strace)" "$(fmt "$(div "$SPAN_START" 0.001)" %.2f)"
printf '   %-52s %10s\n' "  worker ended to process end (strace)" "$(fmt "$(div "$SPAN_EXIT" 0.001)" %.2f)"
printf '   %-52s %s of %s\n' "runs that exited 1 although the copy was complete" "$R_BAD" "$R_ALL"
printf '   %-52s %s%%\n' "CPU used by other processes" "$LOAD2"
echo
echo "3. $SMALL_COUNT files of $SMALL_SIZE bytes, one job: tarnbeck-cli F1..F$SMALL_COUNT DEST ($ROUNDS_SMALL rounds)"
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
echo "4. Statistics thread CPU while a copy runs (threads sampled from /proc every 5 ms)"
printf '   %-28s %5s %8s %10s %10s %9s %9s %9s %8s\n' "" "runs" "wall s" "worker s" "stats s" "stats %" "main %" "passes/s" "us/pass"
printf '   %-28s %5s %8s %10s %10s %9s %9s %9s %8s\n' "1 GiB copy, repeated" "$ST_N" "$ST_WALL" "$ST_WORKER" "$ST_STATS" "$ST_PCT" "$ST_MAIN" "$ST_RATE" "$ST_PASS"
if [ "${SL_N:-0}" != 0 ]; then
printf '   %-28s %5s %8s %10s %10s %9s %9s %9s %8s\n' "${LONG_GIB} GiB sparse file, once" "$SL_N" "$SL_WALL" "$SL_WORKER" "$SL_STATS" "$SL_PCT" "$SL_MAIN" "$SL_RATE" "$SL_PASS"
fi
printf '   %-28s statistics thread below 1%% of one core: %s (worst %s%%)\n' "target" "$(verdict "$STATS_WORST" "<=" 1)" "$STATS_WORST"
echo
echo "5. Peak memory (max RSS KiB, median; ru_maxrss = GNU time %M)"
printf '   %-34s %12s %10s %10s\n' "" "tarnbeck-cli" "cp" "dd bs=64K"
printf '   %-34s %12s %10s %10s\n' "1 GiB copy" "$M_TB" "$M_CP" "$M_DD"
printf '   %-34s %12s %10s\n' "1 GiB copy, /usr/bin/time -f %M" "$GNU_RSS_TB" "$GNU_RSS_CP"
printf '   %-34s %12s %10s\n' "$SMALL_COUNT-file job" "$MS_TB" "$MS_CP"
if [ -n "$REPORTED0" ] && [ -n "$REPORTED1" ]; then
  echo
  echo "Note: this VM returns free memory to its host (virtio-balloon free page reporting):" \
       "$(( (REPORTED1 - REPORTED0) / 1024 )) MiB reported during the run."
  echo "      A copy into memory that was returned must fault it back in and runs 2-4x slower;" \
       "see bench/README.md."
fi
echo "Raw runs: $RAW"
} | tee "$RESULTS/table.txt"
