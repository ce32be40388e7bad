# What bench/run.sh and bench/window.sh share: sourced by both, not run on its own.
#
# Before sourcing, a script sets SAY_TAG, the tag its messages start with ("[SAY_TAG] ..."). It
# defines ours_cpu, the CPU seconds so far of what it measures, which part_end takes off the
# machine's busy time. This file sets ROOT, BUILD, BASE (from BENCH_DIR) and QUIET_WAIT.
# shellcheck shell=bash

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$ROOT/build-bench
BASE=${BENCH_DIR:-/tmp}
QUIET_WAIT=${QUIET_WAIT:-30}

say() { printf '[%s] %s\n' "$SAY_TAG" "$*" >&2; }
die() { printf '[%s] error: %s\n' "$SAY_TAG" "$*" >&2; exit 1; }

# --- What a benchmark needs -----------------------------------------------------------------

# Runs the project's tools/setup-debian.sh, then installs those of the PACKAGEs that are missing.
install_missing() {  # PACKAGE...
  if [ -x "$ROOT/tools/setup-debian.sh" ]; then
    "$ROOT/tools/setup-debian.sh" >&2
  fi
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  [ "$(id -u)" -eq 0 ] || die "run as root to install: ${missing[*]}"
  say "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >&2
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# Builds the TARGETs in Release into BUILD, the CMAKE-OPTIONs added to the configure step, and
# compiles bench/measure.c.
build_release() {  # [CMAKE-OPTION...] -- TARGET...
  local options=()
  while [ "$1" != -- ]; do options+=("$1"); shift; done
  shift
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
    "${options[@]}" >/dev/null
  cmake --build "$BUILD" --target "$@" >&2
  compile_tool measure
}

# Compiles bench/NAME.c into BUILD/bench/NAME; LINK-OPTIONs (libraries) go after the source.
compile_tool() {  # NAME [LINK-OPTION...]
  mkdir -p "$BUILD/bench"
  cc -O2 -Wall -Wextra -std=c11 -o "$BUILD/bench/$1" "$ROOT/bench/$1.c" "${@:2}"
}

# --- The test folder and the results --------------------------------------------------------

# Makes the test folder WORK under BASE, named NAME.XXXXXX, and removes it when the script ends,
# after stopping the background processes listed in STOP_AT_EXIT and calling the functions listed
# in AT_EXIT (which undo what the script set up outside the folder, or inside it but mounted).
STOP_AT_EXIT=()
AT_EXIT=()
make_work() {  # NAME
  mkdir -p "$BASE"
  WORK=$(mktemp -d "$BASE/$1.XXXXXX")
  trap cleanup EXIT
  trap 'exit 130' INT TERM
}
cleanup() {
  local pid undo
  for pid in "${STOP_AT_EXIT[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true; done
  for undo in "${AT_EXIT[@]}"; do "$undo" || true; done
  rm -rf "$WORK"
}

# Sets RESULTS to the folder DIR that keeps the table and the raw runs, and starts the raw file
# RAW and the log LOG (the measured commands' output) empty.
open_results() {  # DIR
  RESULTS=$1
  mkdir -p "$RESULTS"
  RAW=$RESULTS/runs.txt
  LOG=$RESULTS/output.log
  : >"$RAW"
  : >"$LOG"
}

# --- Figures --------------------------------------------------------------------------------

# The median of the numbers on standard input (the mean of the middle two for an even count).
median() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "nan"; exit }
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

fmt() { awk -v v="$1" -v f="$2" 'BEGIN { if (v == "nan" || v == "") print "-"; else printf f, v }'; }
div() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0 || a == "nan" || b == "nan") print "nan"; else print a / b }'; }
verdict() {  # VALUE OP LIMIT
  awk -v v="$1" -v op="$2" -v l="$3" 'BEGIN {
    if (v == "nan") { print "n/a"; exit }
    ok = (op == ">=") ? v >= l : v <= l; print ok ? "MET" : "MISSED" }'
}

# --- The machine's other load ---------------------------------------------------------------

# The machine's busy and total CPU time so far, in clock ticks, from /proc/stat.
cpu_snapshot() { awk '/^cpu / { busy = $2 + $3 + $4 + $7 + $8 + $9; print busy, busy + $5 + $6 }' /proc/stat; }

# Waits (at most QUIET_WAIT seconds) until the machine is idle for one second.
wait_quiet() {
  local waited=0 a b busy
  while :; do
    a=$(cpu_snapshot); sleep 1; b=$(cpu_snapshot)
    busy=$(awk -v a="$a" -v b="$b" 'BEGIN { split(a, x, " "); split(b, y, " ");
      d = y[2] - x[2]; print (d > 0 ? 100 * (y[1] - x[1]) / d : 0) }')
    if awk -v b="$busy" 'BEGIN { exit !(b < 10) }'; then return 0; fi
    waited=$((waited + 1))
    if [ "$waited" -ge "$QUIET_WAIT" ]; then
      say "machine still busy ($(fmt "$busy" '%.0f')% CPU) after ${QUIET_WAIT}s; measuring anyway"
      return 0
    fi
  done
}

# Marks the start of a part; part_end prints how much of the machine's CPU other processes used
# meanwhile (all CPU time minus the script's ours_cpu), as a share of all CPUs.
part_start() { PART_CPU0=$(cpu_snapshot); PART_T0=$(date +%s.%N); PART_OURS0=$(ours_cpu); }
part_end() {
  awk -v a="$PART_CPU0" -v b="$(cpu_snapshot)" -v t0="$PART_T0" -v t1="$(date +%s.%N)" \
      -v ours="$(awk -v a="$PART_OURS0" -v b="$(ours_cpu)" 'BEGIN { print b - a }')" \
      -v hz="$(getconf CLK_TCK)" -v cpus="$(nproc)" 'BEGIN {
    split(a, x, " "); split(b, y, " ");
    busy = (y[1] - x[1]) / hz; cap = (t1 - t0) * cpus; other = busy - ours; if (other < 0) other = 0;
    printf "%.0f", 100 * other / cap }'
}
