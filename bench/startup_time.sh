#!/usr/bin/env bash
# Start-up time of the game to its first screen: the real game in a 1024x768 window on a private
# Xvfb, started RUNS times with a remembered player (so that the first screen leads straight on to
# the main menu). For each start it prints the wall time and the process's CPU time until the log
# says "Start-up finished." (all data loaded, the first screen pushed, the frame loop about to run).
# CPU time is the steadier figure on a loaded machine; give `uptime`'s load with the figures.
#
#   bench/startup_time.sh [BINARY] [RUNS]      (defaults: build/rel/quavaro, 3)
set -euo pipefail
cd "$(dirname "$0")/.."

BINARY=${1:-build/rel/quavaro}
RUNS=${2:-3}
if [ ! -x "$BINARY" ]; then
  echo "startup_time: no game binary at $BINARY" >&2
  exit 2
fi
BINARY=$(realpath "$BINARY")
ROOT=$PWD

work=$(mktemp -d)
XVFB_PID=""
GAME_PID=""
cleanup() {
  if [ -n "$GAME_PID" ]; then kill "$GAME_PID" 2>/dev/null || true; fi
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
XVFB_PID=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "startup_time: Xvfb did not start" >&2
  exit 2
fi
ticks=$(getconf CLK_TCK)
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

for run in $(seq 1 "$RUNS"); do
  rm -rf "$work/save"
  mkdir -p "$work/save"
  cat >"$work/save/config.xml" <<'EOF'
<qvrconfig version="8">
    <default_player value="tester" />
    <AddonAndNews enable_internet="2" />
    <Player name="tester" guest="false" use_frequency="0" unique_id="1" />
</qvrconfig>
EOF
  log="$work/save/stdout.log"
  start=$(date +%s%N)
  (cd "$work" && exec env DISPLAY=":$(head -n1 "$work/display")" ALSOFT_DRIVERS=null \
    QUAVARO_SAVEDIR="$work/save" QUAVARO_DATADIR="$ROOT" \
    "$BINARY" --screensize 1024x768 --windowed >"$work/out.txt" 2>&1) &
  GAME_PID=$!
  deadline=$((SECONDS + 120))
  until grep -q "Start-up finished" "$log" 2>/dev/null; do
    if ! kill -0 "$GAME_PID" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      echo "startup_time: run $run did not report 'Start-up finished.' within 120 s:" >&2
      tail -20 "$work/out.txt" >&2 || true
      exit 2
    fi
    sleep 0.01
  done
  end=$(date +%s%N)
  cpu=$(awk -v t="$ticks" '{ printf "%d", ($14 + $15) * 1000 / t }' "/proc/$GAME_PID/stat")
  echo "run $run: first screen after $(((end - start) / 1000000)) ms wall, $cpu ms CPU"
  kill "$GAME_PID"
  wait "$GAME_PID" 2>/dev/null || true
  GAME_PID=""
done
