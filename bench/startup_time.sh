#!/usr/bin/env bash
# Start-up time of the game to its first screen: the real game in a 1024x768 window on a private
# Xvfb, started RUNS times with a remembered player (so that the first screen leads straight on to
# the main menu). For each start it prints the wall time, the process's CPU time and its page faults
# until the log says "Start-up finished." (all data loaded, the first screen pushed, the frame loop
# about to run). CPU time is the steadier figure on a loaded machine; give `uptime`'s load with the
# figures. The page faults are the kernel's count of minor faults: mostly first writes to new memory,
# one per 4 KiB page (or per 2 MiB large page), each of which costs a lot on a virtual machine.
#
#   bench/startup_time.sh [BINARY] [RUNS]      (defaults: build/rel/quavaro, 3)
#
# With PROFILE=FILE each start runs under `perf record --call-graph dwarf` and FILE holds the last
# start's profile up to the first screen (`perf report -i FILE`). Its figures are then higher than
# without it: take the timings from a run without PROFILE.
set -euo pipefail
cd "$(dirname "$0")/.."

BINARY=${1:-build/rel/quavaro}
RUNS=${2:-3}
BENCH_NAME=startup_time
XVFB_SCREEN=1280x1024x24
# shellcheck source=bench/private_xvfb.sh
. bench/private_xvfb.sh
# A client of the script's own stays connected for the whole run, as a desktop's window manager
# does: an X server resets itself whenever its last client leaves, which takes a tenth to half a
# second, and without this client every run's window after the first would wait for the reset
# that the end of the run before it caused.
hold_display=":$(head -n1 "$work/display")"
if command -v xprop >/dev/null; then
  xprop -display "$hold_display" -root -spy >/dev/null 2>&1 &
else
  # Waits for a window that never comes, connected all the while.
  DISPLAY=$hold_display xdotool search --sync --name '^startup_time: no such window$' >/dev/null 2>&1 &
fi
HOLD_PID=$!
trap 'kill "$HOLD_PID" 2>/dev/null || true; cleanup' EXIT
ticks=$(getconf CLK_TCK)
PROFILE=${PROFILE:-}
wrapper=()
if [ -n "$PROFILE" ]; then
  wrapper=(perf record -q -F 499 --call-graph dwarf,16384 -o "$(realpath -m "$PROFILE")" --)
fi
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
    "${wrapper[@]}" "$BINARY" --screensize 1024x768 --windowed >"$work/out.txt" 2>&1) &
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
  # Under perf the game is perf's child: its own CPU time is read, and perf writes its file once
  # the game has ended.
  game=$GAME_PID
  if [ -n "$PROFILE" ]; then game=$(pgrep -P "$GAME_PID" | head -n1); fi
  read -r cpu faults < <(awk -v t="$ticks" '{ printf "%d %d\n", ($14 + $15) * 1000 / t, $10 }' "/proc/$game/stat")
  echo "run $run: first screen after $(((end - start) / 1000000)) ms wall, $cpu ms CPU, $faults page faults"
  kill "$game"
  wait "$GAME_PID" 2>/dev/null || true
  GAME_PID=""
done
