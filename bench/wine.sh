#!/usr/bin/env bash
# Benchmarks the Windows build under Wine: tarnbeck-cli.exe against the copy commands a Windows
# user has at hand (xcopy and cmd's copy, Wine's own), each followed by a sync of what it wrote
# (tarnbeck-cli.exe calls a copy complete only once it is on the device), and the resume of a
# copy killed half way. Also the programs' sizes and the DLLs they import. Debian 12, as root (it
# installs what it needs). Prints one table of medians; see bench/README.md ("Under Wine").
#
#   bench/wine.sh
#
# Settings (environment):
#   BENCH_DIR=/tmp     the folder the test files go under
#   ROUNDS_COPY=5      rounds of the 1 GiB copy (the tools take turns, the order rotates)
#   ROUNDS_SMALL=5     rounds of the many-files job
#   SMALL_COUNT=500    files of 1 KiB in that job (a Windows command line holds at most 32,767
#                      characters, so every name is passed as a Z:\ path of one line)
#   ROUNDS_KILL=3      copies of 1 GiB killed at half and resumed
#   QUIET_WAIT=30      seconds to wait, before each part, for the machine to fall idle
set -euo pipefail

SAY_TAG=wine
# shellcheck source=bench/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"  # ROOT, BUILD, BASE, QUIET_WAIT and the helpers
ROUNDS_COPY=${ROUNDS_COPY:-5}
ROUNDS_SMALL=${ROUNDS_SMALL:-5}
SMALL_COUNT=${SMALL_COUNT:-500}
ROUNDS_KILL=${ROUNDS_KILL:-3}
GIB=1073741824
WINDOWS_BUILD=$ROOT/build-windows

# The CPU seconds of this script and of everything it has waited for, and of the Wine server
# (the measured programs' file calls pass through it).
ours_cpu() {
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/.*\) /, ""); s += ($12 + $13 + $14 + $15) / hz }
    END { printf "%.2f\n", s }' "/proc/$$/stat" $(pgrep -x wineserver | sed 's|.*|/proc/&/stat|')
}

# --- Setup ----------------------------------------------------------------------------------

install_missing build-essential coreutils procps binutils-mingw-w64-x86-64
say "building the Windows programs (tools/build-windows.sh) into $WINDOWS_BUILD"
"$ROOT/tools/build-windows.sh" >&2
mkdir -p "$BUILD"
compile_tool measure
MEASURE=$BUILD/bench/measure
TB=$WINDOWS_BUILD/cli/tarnbeck-cli.exe
[ -f "$TB" ] || die "no $TB"
open_results "$BUILD/bench-results/wine"
make_work tarnbeck-wine

# A Wine prefix of the benchmark's own, its server started before anything is measured (a cold
# server adds seconds to the first command).
export WINEPREFIX=$BUILD/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
wineserver -k >/dev/null 2>&1 </dev/null || true  # a server of this prefix left by an earlier run
wineserver -w >/dev/null 2>&1 </dev/null || true
wineserver -p >/dev/null 2>&1 </dev/null
stop_server() { wineserver -k >/dev/null 2>&1 || true; }
AT_EXIT+=(stop_server)
wine cmd /c exit >/dev/null 2>&1 </dev/null
WINE_VERSION=$(wine --version)

win() { printf 'Z:%s' "${1//\//\\}"; }
mkdir -p "$WORK/src" "$WORK/copy" "$WORK/small" "$WORK/small-dst"
SRC=$WORK/src/big.bin
say "writing 1 GiB of random data and $SMALL_COUNT files of 1 KiB"
head -c "$GIB" /dev/urandom >"$SRC"
(cd "$WORK/small" && head -c $((SMALL_COUNT * 1024)) /dev/urandom | split -b 1024 -a 5 -d - f)
mapfile -t SMALL < <(for f in "$WORK"/small/f*; do win "$f"; echo; done)
sync
cat "$SRC" "$WORK"/small/f* >/dev/null  # page cache warm

run_measured() {  # NAME ROUND COMMAND...
  local name=$1 round=$2 result status; shift 2
  result=$("$MEASURE" -o "$LOG" -- "$@") || die "measure failed for: $*"
  echo "$name $round $result" >>"$RAW"
  read -r _ _ _ _ status <<<"$result"
  [ "$status" -eq 0 ] || die "$name exited with $status (see $LOG)"
}
med() { awk -v name="$1" -v n="$2" '$1 == name && $2 != "warmup" { print $n }' "$RAW" | median; }

# --- 1. A 1 GiB file ------------------------------------------------------------------------

# Each Windows command and then GNU sync of the file and its folder, as one process tree.
copy_once() {  # TOOL ROUND
  rm -f "$WORK/copy/big.bin"
  case $1 in
    tarnbeck) run_measured copy-tarnbeck "$2" wine "$TB" "$(win "$SRC")" "$(win "$WORK/copy")" ;;
    xcopy) run_measured copy-xcopy "$2" sh -c \
      'wine xcopy /Y /Q "$1" "$2\\" && exec sync "$3/big.bin" "$3"' sh \
      "$(win "$SRC")" "$(win "$WORK/copy")" "$WORK/copy" ;;
    copy) run_measured copy-copy "$2" sh -c \
      'wine cmd /c copy /B /Y "$1" "$2\\" && exec sync "$3/big.bin" "$3"' sh \
      "$(win "$SRC")" "$(win "$WORK/copy")" "$WORK/copy" ;;
  esac
  cmp -s "$SRC" "$WORK/copy/big.bin" || die "$1 did not copy the file exactly"
}
TOOLS=(tarnbeck xcopy copy)
say "1. 1 GiB: 1 warm-up + $ROUNDS_COPY rounds of ${TOOLS[*]}"
wait_quiet
for t in "${TOOLS[@]}"; do copy_once "$t" warmup; done
part_start
for ((r = 1; r <= ROUNDS_COPY; r++)); do
  for ((i = 0; i < ${#TOOLS[@]}; i++)); do copy_once "${TOOLS[(i + r) % ${#TOOLS[@]}]}" "$r"; done
done
LOAD1=$(part_end)

# --- 2. Many small files as one job ---------------------------------------------------------

small_once() {  # TOOL ROUND
  rm -rf "$WORK/small-dst"; mkdir "$WORK/small-dst"
  case $1 in
    tarnbeck) run_measured small-tarnbeck "$2" wine "$TB" "${SMALL[@]}" "$(win "$WORK/small-dst")" ;;
    xcopy) run_measured small-xcopy "$2" sh -c \
      'wine xcopy /Y /Q "$1\\f*" "$2\\" && exec sync -f "$3"' sh \
      "$(win "$WORK/small")" "$(win "$WORK/small-dst")" "$WORK/small-dst" ;;
  esac
  [ "$(find "$WORK/small-dst" -type f | wc -l)" -eq "$SMALL_COUNT" ] || die "$1: wrong file count"
}
say "2. $SMALL_COUNT files of 1 KiB: 1 warm-up + $ROUNDS_SMALL rounds"
wait_quiet
small_once tarnbeck warmup; small_once xcopy warmup
part_start
for ((r = 1; r <= ROUNDS_SMALL; r++)); do
  if ((r % 2)); then small_once tarnbeck "$r"; small_once xcopy "$r"
  else small_once xcopy "$r"; small_once tarnbeck "$r"; fi
done
LOAD2=$(part_end)

# --- 3. Killed at half, then resumed --------------------------------------------------------

say "3. 1 GiB killed at half and resumed: $ROUNDS_KILL rounds"
wait_quiet
part_start
for ((r = 1; r <= ROUNDS_KILL; r++)); do
  rm -f "$WORK/copy/big.bin"
  # -g: the destination watched until it holds half; -K: then killed (the Wine process, SIGKILL).
  result=$("$MEASURE" -o "$LOG" -g "$WORK/copy/big.bin" -s $((GIB / 2)) -K -- \
    wine "$TB" "$(win "$SRC")" "$(win "$WORK/copy")") || die "measure failed for the killed copy"
  echo "killed $r $result $(stat -c %s "$WORK/copy/big.bin")" >>"$RAW"
  run_measured resume "$r" wine "$TB" "$(win "$SRC")" "$(win "$WORK/copy")"
  cmp -s "$SRC" "$WORK/copy/big.bin" || die "the resumed copy differs from its source"
done
LOAD3=$(part_end)

# --- The table ------------------------------------------------------------------------------

imports() { x86_64-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ { printf "%s ", $3 }'; }
TB_WIN=$WINDOWS_BUILD/ui/win32/tarnbeck.exe
{
  echo "Tarnbeck for Windows under $WINE_VERSION, $(nproc) CPUs; files on $(findmnt -n -o FSTYPE -T "$WORK")"
  echo "medians; each Windows command is followed by sync of what it wrote; wall times include"
  echo "Wine's start of each process (the server runs throughout)"
  echo
  # Wall times only: the CPU that measure reaps is not comparable here (Wine's own xcopy and cmd
  # do part of their work in processes that are not the measured one's children).
  printf '%-44s %9s %9s\n' "" "wall s" "vs tb"
  for t in tarnbeck xcopy copy; do
    w=$(med "copy-$t" 3)
    printf '%-44s %9s %9s\n' "1 GiB, $t" "$(fmt "$w" %.3f)" \
      "$(fmt "$(div "$w" "$(med copy-tarnbeck 3)")" %.2fx)"
  done
  for t in tarnbeck xcopy; do
    w=$(med "small-$t" 3)
    printf '%-44s %9s %9s\n' "$SMALL_COUNT x 1 KiB, $t" "$(fmt "$w" %.3f)" \
      "$(fmt "$(div "$w" "$(med small-tarnbeck 3)")" %.2fx)"
  done
  printf '%-44s %9s\n' "killed at (MiB, median)" \
    "$(fmt "$(awk '$1 == "killed" { print $NF / 1048576 }' "$RAW" | median)" %.0f)"
  printf '%-44s %9s\n' "resume to the end, tarnbeck-cli.exe" "$(fmt "$(med resume 3)" %.3f)"
  echo
  echo "other processes' CPU meanwhile: part 1 ${LOAD1}%, part 2 ${LOAD2}%, part 3 ${LOAD3}%"
  echo "tarnbeck-cli.exe $(stat -c %s "$TB") bytes, imports: $(imports "$TB")"
  [ -f "$TB_WIN" ] && echo "tarnbeck.exe     $(stat -c %s "$TB_WIN") bytes, imports: $(imports "$TB_WIN")"
} | tee "$RESULTS/table.txt"
