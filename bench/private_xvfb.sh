# Sourced by the bench scripts that run the real game: checks the game binary, makes a work folder,
# starts a private Xvfb of the screen size XVFB_SCREEN (its display number in "$work/display") and
# removes both at exit, with the game (GAME_PID) when one still runs. BENCH_NAME names the script in
# its messages.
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
