#!/usr/bin/env bash
# Compares what the same tests cost in two test build folders (for example the sanitizer build at
# two optimisation levels): runs the tests named in a list, one name a line, in each folder in
# turn, ROUNDS times (A, B, A, B, ...), under a private Xvfb with test.sh's environment and the
# same ctest parallelism. For each run it prints ctest's wall time, the user and system CPU time of
# ctest and every test process it waited for, the Xvfb's CPU time, the load before and after, and
# ctest's summary line. CPU time is the steadier figure on a loaded machine.
#
#   bench/test_build_cost.sh BUILD_A BUILD_B LIST [ROUNDS] [JOBS]   (defaults: 2 rounds, 3 jobs)
#
# bench/test_build_cost_tests.txt is such a list: the slowest race and window tests and a spread
# of the others.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

if [ $# -lt 3 ]; then
  echo "usage: bench/test_build_cost.sh BUILD_A BUILD_B LIST [ROUNDS] [JOBS]" >&2
  exit 2
fi
BUILD_A=$1
BUILD_B=$2
LIST=$3
ROUNDS=${4:-2}
JOBS=${5:-3}
for dir in "$BUILD_A" "$BUILD_B"; do
  if [ ! -x "$dir/tests/quavaro_tests" ]; then
    echo "test_build_cost: no test binary in $dir" >&2
    exit 2
  fi
done
# One regular expression that matches exactly the listed names (they hold dots, slashes, quotes).
# Lines starting with # are comments.
names=$(grep -v -e '^[[:space:]]*$' -e '^#' "$LIST")
regex="^($(sed -e 's/[][\\.^$*+?(){}|]/\\&/g' <<<"$names" | paste -sd'|'))\$"
wanted=$(wc -l <<<"$names")

work=$(mktemp -d)
XVFB_PID=""
cleanup() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

export ALSOFT_DRIVERS=null
export LP_NUM_THREADS=0
export MESA_SHADER_CACHE_DISABLE=true
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"
ticks=$(getconf CLK_TCK)

run() {
  local dir=$1 label=$2
  local found
  found=$(cd "$dir" && ctest -N -R "$regex" | sed -n 's/^Total Tests: //p')
  if [ "$found" != "$wanted" ]; then
    echo "test_build_cost: $dir has $found of the $wanted listed tests" >&2
    exit 2
  fi
  # A new display and home folder for every run, so that no run inherits another's state.
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
  XVFB_PID=$!
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    echo "test_build_cost: Xvfb did not start" >&2
    exit 2
  fi
  rm -rf "$work/home"
  mkdir -p "$work/home"
  local load_before load_after status=0
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  (cd "$dir" && DISPLAY=":$(head -n1 "$work/display")" HOME="$work/home" \
    /usr/bin/time -f "wall=%es user=%Us sys=%Ss" -o "$work/time" \
    ctest --timeout 1200 -j "$JOBS" -R "$regex" >"$work/$label.log" 2>&1) || status=$?
  load_after=$(cut -d' ' -f1-3 /proc/loadavg)
  local xvfb_cpu
  xvfb_cpu=$(awk -v t="$ticks" '{printf "%.1fs", ($14 + $15) / t}' "/proc/$XVFB_PID/stat")
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
  echo "$label ($dir): $(tail -n1 "$work/time") xvfb=$xvfb_cpu load=[$load_before]->[$load_after]" \
    "exit=$status: $(grep -E 'tests passed' "$work/$label.log" || echo 'no summary')"
  if [ "$status" -ne 0 ]; then
    grep -E '\*\*\*Failed|\*\*\*Timeout|\(Failed\)|\(Timeout\)' "$work/$label.log" | sed 's/^/  /' || true
  fi
}

echo "test_build_cost: $wanted tests, $ROUNDS rounds, ctest -j $JOBS, $(nproc) cores"
for round in $(seq 1 "$ROUNDS"); do
  run "$BUILD_A" "A$round"
  run "$BUILD_B" "B$round"
done
