# Sourced by the bench scripts that run the real game: checks the game binary, makes a work folder,
# starts a private Xvfb of the screen size XVFB_SCREEN (its display number in "$work/display") and
# removes both at exit, with the game (GAME_PID) when one still runs; wait_for_output waits for the
# game's output. BENCH_NAME names the script in its messages.
if [ ! -x "$BINARY" ]; then
  echo "$BENCH_NAME: no game binary at $BINARY" >&2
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

Xvfb -displayfd 3 -screen 0 "$XVFB_SCREEN" -nolisten tcp 3>"$work/display" 2>/dev/null &
XVFB_PID=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "$BENCH_NAME: Xvfb did not start" >&2
  exit 2
fi

# wait_for_output TEXT COUNT LIMIT WHAT FILE...: waits until the FILEs (the game's output) hold TEXT
# at least COUNT times in all, at most LIMIT seconds; WHAT says what is awaited. Ends the script
# (status 2, with the output's last lines) when the game (GAME_PID) ends first or the time is up.
wait_for_output() {
  local text=$1 count=$2 limit=$3 what=$4
  shift 4
  local deadline=$((SECONDS + limit))
  while [ "$(cat "$@" 2>/dev/null | grep -cF -- "$text" || true)" -lt "$count" ]; do
    if ! kill -0 "$GAME_PID" 2>/dev/null; then
      echo "$BENCH_NAME: the game ended while waiting for $what; its output:" >&2
      tail -n 20 "$@" >&2 || true
      exit 2
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "$BENCH_NAME: no '$text' within $limit s ($what)" >&2
      exit 2
    fi
    sleep 0.2
  done
}
