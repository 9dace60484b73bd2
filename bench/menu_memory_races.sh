#!/usr/bin/env bash
# Resident memory of the game in the menus over many races in one process: the real game in a small
# window on a private Xvfb runs demo races (computer karts, fixed 1/60 s steps) one after the other,
# the demo coming back to the main menu after each; the resident memory is read each time the next
# demo starts from the menu. Prints one line per race and the growth from the tenth race on to the
# last ones, and exits 1 when that growth is above 5 %.
#
#   bench/menu_memory_races.sh [BINARY] [RACES] [LAPS] [TRACKS]
#
# BINARY defaults to build/rel/quavaro, RACES to 100, LAPS to 1, TRACKS (a comma-separated demo
# track list, cycled) to meadow,jungle,seaside,canyon. Each race may take up to RACE_LIMIT seconds
# (an environment variable, default 600; raise it on a loaded machine) before the script gives up
# and says which race it waited for.
set -euo pipefail
cd "$(dirname "$0")/.."

BINARY=${1:-build/rel/quavaro}
RACES=${2:-100}
LAPS=${3:-1}
TRACKS=${4:-meadow,jungle,seaside,canyon}
BENCH_NAME=menu_memory_races
XVFB_SCREEN=640x480x24
# shellcheck source=bench/private_xvfb.sh
. bench/private_xvfb.sh

# The run takes an hour or more: the game runs from a copy, so that a rebuild of the build folder
# meanwhile does not replace the binary under the running game.
cp "$BINARY" "$work/quavaro"
BINARY="$work/quavaro"

# A remembered player who answered the internet question: the game opens on the main menu.
mkdir -p "$work/save"
cat >"$work/save/config.xml" <<'EOF'
<qvrconfig version="8">
    <default_player value="tester" />
    <AddonAndNews enable_internet="2" />
    <Player name="tester" guest="false" use_frequency="0" unique_id="1" />
</qvrconfig>
EOF

log="$work/save/stdout.log"
(cd "$work" && exec env DISPLAY=":$(head -n1 "$work/display")" ALSOFT_DRIVERS=null \
  QUAVARO_SAVEDIR="$work/save" QUAVARO_DATADIR="$ROOT" \
  "$BINARY" --screensize 320x240 --windowed --demo-mode 0.2 --demo-laps "$LAPS" \
  --demo-karts 2 --demo-tracks "$TRACKS" >"$work/out.txt" 2>&1) &
GAME_PID=$!

declare -a rss
for race in $(seq 1 "$RACES"); do
  # (The log file alone: the game's output holds the same lines once the log is open.)
  wait_for_output "Starting a demo race" "$race" "${RACE_LIMIT:-600}" "demo race $race to start" "$log"
  kb=$(awk '/^VmRSS:/ { print $2 }' "/proc/$GAME_PID/status")
  rss[race]=$kb
  echo "race $race: $((kb / 1024)) MB resident in the menu before it ($(grep "Starting a demo race" "$log" | tail -1 | sed 's/.*on //'))"
done

# One sample swings by some 10 % with the heap's state (which track was last, what was freed in
# which order): with enough races, the mean of races 10-19 is compared with that of the last ten.
first=10
window=10
if [ "$RACES" -lt 29 ]; then
  window=1
  [ "$RACES" -lt "$first" ] && first=1
fi
mean() { # mean resident kB of races $1 .. $1+window-1
  local sum=0
  for r in $(seq "$1" $(($1 + window - 1))); do sum=$((sum + rss[r])); done
  echo $((sum / window))
}
before=$(mean "$first")
after=$(mean $((RACES - window + 1)))
growth=$(awk -v a="$before" -v b="$after" 'BEGIN { printf "%.1f", (b - a) * 100.0 / a }')
echo "growth from races $first.. to the last $window of $RACES: $growth % ($before kB -> $after kB, means)"
echo "machine load (1, 5, 15 minutes) at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
awk -v g="$growth" 'BEGIN { exit !(g <= 5.0) }'
