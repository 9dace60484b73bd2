#!/usr/bin/env bash
# Frame rate of a real race in a 1024x768 window on a private Xvfb: the frames the game presents,
# counted by a small library built here and preloaded into the game (it counts the calls of
# glXSwapBuffers and writes the count with the time once a second). Prints the mean rate over the
# measured part of the race, the lowest and highest rate of its seconds and the machine's load.
#
#   PLAYERS=1: the computer drives four karts through one lap of TRACK (--profile-laps=1), one
#     camera on the first kart; measured from "Start-up finished." (the race is loaded and starts)
#     to the race's end. The game's own average over the race is printed too.
#   PLAYERS=2: two players on one keyboard chosen through the menus with xdotool (the main menu's
#     multiplayer entry, the second keyboard configuration's fire key joins), the race set-up's
#     karts (four), TRACK as the last raced track; from "World: Go!" both hold accelerate and
#     SECONDS seconds are measured. The karts are not steered: after some 20 s they leave the
#     road, and a view of the scenery beside it costs less than one of the road.
#
#   bench/race_frame_rate.sh [BINARY] [PLAYERS] [SECONDS] [TRACK]   (defaults: build/rel/quavaro, 1,
#   20, meadow)
#
# With PROFILE=FILE the game's main thread is recorded (perf record --call-graph dwarf) during the
# measured seconds of a two-player race, or during 15 s of a one-player race, into FILE. The
# recording slows the game and lengthens the measured time: take the figures from a run without it.
set -euo pipefail
cd "$(dirname "$0")/.."

BINARY=${1:-build/rel/quavaro}
PLAYERS=${2:-1}
MEASURE=${3:-20}
TRACK=${4:-meadow}
PROFILE=${PROFILE:-}
BENCH_NAME=race_frame_rate
XVFB_SCREEN=1280x1024x24
if [ "$PLAYERS" != 1 ] && [ "$PLAYERS" != 2 ]; then
  echo "$BENCH_NAME: PLAYERS is 1 or 2" >&2
  exit 2
fi
# shellcheck source=bench/private_xvfb.sh
. bench/private_xvfb.sh
DISPLAY_NAME=":$(head -n1 "$work/display")"

cat >"$work/swap_count.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
typedef void (*swap_fn)(void*, unsigned long);
static long frames;
static double last_written;
static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}
static void write_count(double t)
{
    FILE* f = fopen(getenv("SWAP_COUNT_FILE"), "a");
    if (f)
    {
        fprintf(f, "%ld %.3f\n", frames, t);
        fclose(f);
    }
    last_written = t;
}
void glXSwapBuffers(void* display, unsigned long drawable)
{
    static swap_fn real;
    if (!real)
        real = (swap_fn)dlsym(RTLD_NEXT, "glXSwapBuffers");
    real(display, drawable);
    frames++;
    const double t = now();
    if (t - last_written >= 1.0)
        write_count(t);
}
__attribute__((destructor)) static void at_exit(void) { write_count(now()); }
C
cc -O2 -shared -fPIC -o "$work/libswap_count.so" "$work/swap_count.c" -ldl
counts="$work/counts.txt"
: >"$counts"

mkdir -p "$work/save"
{
  echo '<qvrconfig version="8">'
  echo '    <default_player value="tester" />'
  echo '    <AddonAndNews enable_internet="2" />'
  echo '    <Player name="tester" guest="false" use_frequency="0" unique_id="1" />'
  echo '    <Player name="Guest" guest="true" use_frequency="0" unique_id="2" />'
  echo "    <last_track value=\"$TRACK\" />"
  echo '</qvrconfig>'
} >"$work/save/config.xml"
# The second keyboard configuration on the letters: W A S D, Q fires (and joins), E selects.
{
  echo '<input version="1">'
  for k in 0 1; do
    echo '<keyboard>'
    while read -r action first second; do
      id=$first
      [ "$k" = 1 ] && id=$second
      echo "    <action name=\"$action\" id=\"$id\" event=\"1\" character=\"0\" />"
    done <<'KEYS'
steerLeft 37 65
steerRight 39 68
accel 38 87
brake 40 83
nitro 78 90
drift 86 88
rescue 8 82
fire 32 81
lookBack 66 67
pauserace 27 27
menuUp 38 87
menuDown 40 83
menuLeft 37 65
menuRight 39 68
menuSelect 13 69
menuCancel 8 82
KEYS
    echo '</keyboard>'
  done
  echo '</input>'
} >"$work/save/input.xml"

# The game's messages go to its output and, once its log is open, to the log file.
out="$work/out.txt"
log="$work/save/stdout.log"
args=(--screensize 1024x768 --windowed --log=0 --debug=gui --debug=misc)
[ "$PLAYERS" = 1 ] && args+=(--track "$TRACK" --numkarts 4 --profile-laps=1)
echo "load at the start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
(cd "$work" && exec env DISPLAY="$DISPLAY_NAME" ALSOFT_DRIVERS=null QUAVARO_SAVEDIR="$work/save" \
  QUAVARO_DATADIR="$ROOT" SWAP_COUNT_FILE="$counts" LD_PRELOAD="$work/libswap_count.so" \
  "$BINARY" "${args[@]}" >"$out" 2>&1) &
GAME_PID=$!

# Waits until the game's output holds TEXT at least COUNT times, at most LIMIT seconds.
wait_for() { wait_for_output "$1" "$2" "$3" "$4" "$out" "$log"; }
xdo() { DISPLAY="$DISPLAY_NAME" xdotool "$@" >/dev/null 2>&1; }
# Gives the game's window the keyboard focus (a lost focus only loses the keys: no check).
focus() {
  window=$(DISPLAY="$DISPLAY_NAME" xdotool search --name Quavaro 2>/dev/null | head -n1)
  xdo windowfocus --sync "$window" || true
}
keys() {
  focus
  xdo key --window "$window" --delay 400 "$@" || echo "$BENCH_NAME: xdotool could not send $*" >&2
}
# The frames counted and the time of the count's last line.
last_count() { tail -n1 "$counts" 2>/dev/null || echo "0 0"; }
# Processor time of the game (all threads) and of its main thread, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$GAME_PID/stat" 2>/dev/null || echo 0; }
main_ticks() { awk '{ print $14 + $15 }' "/proc/$GAME_PID/task/$GAME_PID/stat" 2>/dev/null || echo 0; }
profile() { # SECONDS: records the main thread so long
  perf record -q --call-graph dwarf,16384 -F 199 -t "$GAME_PID" -o "$(realpath -m "$PROFILE")" -- sleep "$1" \
    >/dev/null 2>&1 || echo "$BENCH_NAME: perf record failed" >&2
}

if [ "$PLAYERS" = 2 ]; then
  command -v xdotool >/dev/null || { echo "$BENCH_NAME: xdotool is missing" >&2; exit 2; }
  wait_for "switching to screen main.qvrgui" 1 300 "the main menu"
  sleep 2
  keys Right
  wait_for "item 'multiplayer'" 1 60 "the multiplayer entry focused"
  keys Return
  wait_for "playerJoin() invoked" 1 120 "the kart selection"
  sleep 1
  keys q
  wait_for "playerJoin() invoked" 2 60 "the second player's join"
  sleep 1
  keys e Return
  wait_for "switching to screen racesetup.qvrgui" 1 60 "the race set-up"
  sleep 1
  keys Return
  wait_for "switching to screen tracks.qvrgui" 1 60 "the track list"
  sleep 1
  keys Return
  wait_for "[TrackInfoDialog] track '" 1 60 "the track's dialog"
  sleep 1
  keys Return
  wait_for "World: Go!" 1 600 "the race's start"
  focus
  xdo keydown Up keydown w || echo "$BENCH_NAME: xdotool could not hold the accelerate keys" >&2
  read -r f0 t0 < <(last_count)
  c0=$(cpu_ticks) m0=$(main_ticks)
  if [ -n "$PROFILE" ]; then profile "$MEASURE"; else sleep "$MEASURE"; fi
  read -r f1 t1 < <(last_count)
  c1=$(cpu_ticks) m1=$(main_ticks)
  xdo keyup Up keyup w || true
  cat "$out" "$log" 2>/dev/null | grep -F -m1 "AI karts count" || true
else
  wait_for "Start-up finished." 1 600 "the race's start"
  read -r f0 t0 < <(last_count)
  c0=$(cpu_ticks) m0=$(main_ticks)
  if [ -n "$PROFILE" ]; then profile 15; fi
  # The last count and times read while the game still ran: the race's end.
  f1=$f0 t1=$t0 c1=$c0 m1=$m0
  deadline=$((SECONDS + 1800))
  while true; do
    read -r f t < <(last_count)
    c=$(cpu_ticks) m=$(main_ticks)
    if ! kill -0 "$GAME_PID" 2>/dev/null || [ "$c" = 0 ]; then break; fi
    f1=$f t1=$t c1=$c m1=$m
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "$BENCH_NAME: the race did not end within 1800 s" >&2
      exit 2
    fi
    sleep 0.5
  done
  GAME_PID=""
  cat "$out" "$log" 2>/dev/null | grep -F -m1 "Average FPS" | sed 's/^/the game: /' || true
fi
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v f0="$f0" -v t0="$t0" -v f1="$f1" -v t1="$t1" -v players="$PLAYERS" -v hz="$(getconf CLK_TCK)" \
  -v cpu="$((c1 - c0))" -v main="$((m1 - m0))" '
  { if ($2 > t0 && $2 <= t1 && prev_t > 0 && $1 > prev_f) { r = ($1 - prev_f) / ($2 - prev_t); if (n == 0 || r < lo) lo = r; if (r > hi) hi = r; n++ }
    prev_f = $1; prev_t = $2 }
  END { if (t1 <= t0) { print "race_frame_rate: no frames counted"; exit 1 }
        printf "%d player(s), 1024x768: %.1f frames/s over %.0f s of the race (%d frames; seconds from %.1f to %.1f)\n",
               players, (f1 - f0) / (t1 - t0), t1 - t0, f1 - f0, lo, hi
        printf "processor time per frame: %.1f ms in all (%.1f cores busy), %.1f ms on the main thread\n",
               cpu * 1000.0 / hz / (f1 - f0), cpu / hz / (t1 - t0), main * 1000.0 / hz / (f1 - f0) }' "$counts"
