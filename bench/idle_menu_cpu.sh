#!/usr/bin/env bash
# CPU share of the idle main menu: the real game in a 1024x768 window on a private Xvfb, started
# RUNS times with a remembered player (it opens on the main menu). After "Start-up finished." and
# SETTLE seconds, the process's CPU time over SECONDS_IDLE seconds of wall time without any input
# is printed as a share of one core. Give `uptime`'s load with the figures. With NEWS=1 the menu
# has a news line scrolling: the internet is allowed but the add-ons server is a closed local port,
# so the line shows that the server could not be reached. With FPS=1 the frame-rate counter is on.
#
#   [NEWS=1] [FPS=1] bench/idle_menu_cpu.sh [BINARY] [RUNS] [SECONDS_IDLE]   (defaults: build/release/quavaro, 3, 10)
set -euo pipefail
cd "$(dirname "$0")/.."

BINARY=${1:-build/release/quavaro}
RUNS=${2:-3}
IDLE=${3:-10}
if [ "${NEWS:-0}" = 1 ]; then
  ADDONS='<AddonAndNews enable_internet="1" server_addons="http://127.0.0.1:9/" />'
else
  ADDONS='<AddonAndNews enable_internet="2" />'
fi
if [ "${FPS:-0}" = 1 ]; then
  VIDEO='<Video show_fps="true" />'
else
  VIDEO=''
fi
SETTLE=3
BENCH_NAME=idle_menu_cpu
XVFB_SCREEN=1280x1024x24
# shellcheck source=bench/private_xvfb.sh
. bench/private_xvfb.sh
ticks=$(getconf CLK_TCK)
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

for run in $(seq 1 "$RUNS"); do
  rm -rf "$work/save"
  mkdir -p "$work/save"
  cat >"$work/save/config.xml" <<XML
<qvrconfig version="8">
    <default_player value="tester" />
    $ADDONS
    $VIDEO
    <Player name="tester" guest="false" use_frequency="0" unique_id="1" />
</qvrconfig>
XML
  log="$work/save/stdout.log"
  (cd "$work" && exec env DISPLAY=":$(head -n1 "$work/display")" ALSOFT_DRIVERS=null \
    QUAVARO_SAVEDIR="$work/save" QUAVARO_DATADIR="$ROOT" \
    "$BINARY" --screensize 1024x768 --windowed >"$work/out.txt" 2>&1) &
  GAME_PID=$!
  deadline=$((SECONDS + 120))
  until grep -q "Start-up finished" "$log" 2>/dev/null; do
    if ! kill -0 "$GAME_PID" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
      echo "idle_menu_cpu: run $run did not report 'Start-up finished.' within 120 s:" >&2
      tail -20 "$work/out.txt" >&2 || true
      exit 2
    fi
    sleep 0.05
  done
  sleep "$SETTLE"
  before=$(cpu_ticks "$GAME_PID")
  start=$(date +%s%N)
  sleep "$IDLE"
  after=$(cpu_ticks "$GAME_PID")
  end=$(date +%s%N)
  awk -v c=$((after - before)) -v t="$ticks" -v ns=$((end - start)) -v r="$run" \
    'BEGIN { printf "run %d: idle main menu %.1f %% of one core (%.2f s CPU in %.2f s)\n", r, c * 100.0 / t / (ns / 1e9), c / t, ns / 1e9 }'
  kill "$GAME_PID"
  wait "$GAME_PID" 2>/dev/null || true
  GAME_PID=""
done
