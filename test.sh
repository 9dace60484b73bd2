#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (clang, Debug, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test under a private Xvfb display with OpenAL's
# null backend. Extra arguments are passed to ctest (for example: ./test.sh -R FileManager).
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh

BUILD_DIR=${QUAVARO_TEST_BUILD_DIR:-build/test}
# QUAVARO_JOBS limits the build and test parallelism (default: every core).
JOBS=${QUAVARO_JOBS:-$(nproc)}
export CCACHE_BASEDIR="$PWD"
# A clone in another folder reuses what any clone compiled: ccache leaves the build folder out
# of the key of a build with debug information (the objects then name the folder of the first
# build, which only shows in the paths of stack traces), and caches the files compiled with the
# precompiled header.
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"

# Without the precompiled header: it embeds the build folder, so that with it no file of the game
# compiled in one clone would be found in the cache by another.
# Without a compiler cache (no ccache, CCACHE_DISABLE set, or QUAVARO_COLD_BUILD=1, which .ci/run
# sets on a machine whose cache is empty) every file is compiled anew: the debug information is
# then line tables only (-g1), which keep every stack trace's functions, files and lines (all that
# a test run reads of it) at a fraction of the full information's compile and link time.
if [ -z "${QUAVARO_COLD_BUILD:-}" ]; then
  QUAVARO_COLD_BUILD=0
  if ! command -v ccache >/dev/null; then
    QUAVARO_COLD_BUILD=1
  else
    # ccache reads 0, false, no and disable as "not set".
    case "$(tr '[:upper:]' '[:lower:]' <<<"${CCACHE_DISABLE-0}")" in
      0 | false | no | disable) ;;
      *) QUAVARO_COLD_BUILD=1 ;;
    esac
  fi
fi
debug_info=-g
if [ "$QUAVARO_COLD_BUILD" = 1 ]; then
  echo "test.sh: no compiler cache serves this build: line tables only for debug information"
  debug_info=-g1
fi
# A folder configured for another compiler (gcc built the tests before) is configured anew: CMake
# would otherwise drop the cache when the compiler changes and, with it, the options given below.
if [ -f "$BUILD_DIR/CMakeCache.txt" ] &&
  ! grep -Eq '^CMAKE_CXX_COMPILER:[A-Z]+=(.*/)?clang\+\+$' "$BUILD_DIR/CMakeCache.txt"; then
  echo "test.sh: $BUILD_DIR was configured for another compiler: configuring it anew for clang"
  rm -rf "$BUILD_DIR/CMakeCache.txt" "$BUILD_DIR/CMakeFiles"
fi
# clang: it compiles the test build in about half gcc's time, and CI's check that the fuzz targets
# build links them in this same build folder against the library compiled here (a libFuzzer
# program needs clang), instead of compiling the whole game a second time.
cmake -S . -B "$BUILD_DIR" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DQUAVARO_SANITIZE=ON -DQUAVARO_TESTS=ON \
  -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON -DCMAKE_C_FLAGS_DEBUG="$debug_info" -DCMAKE_CXX_FLAGS_DEBUG="$debug_info" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"

# A private X server on a free display, for the rendering tests and the menu test. Its screen
# holds a window of 1920x1080, the largest size the screen layout tests check.
XVFB_PID=""
cleanup() {
  if [ -n "$XVFB_PID" ]; then kill "$XVFB_PID" 2>/dev/null || true; fi
}
trap cleanup EXIT
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
XVFB_PID=$!
for _ in $(seq 100); do
  [ -s "$display_file" ] && break
  sleep 0.1
done
if [ ! -s "$display_file" ]; then
  echo "test.sh: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$display_file")"
rm -f "$display_file"

export ALSOFT_DRIVERS=null
# Mesa's software renderer draws in the calling thread and keeps no shader cache: no renderer
# threads compete with the tests' own, and no state is shared between tests through the cache.
export LP_NUM_THREADS=0
export MESA_SHADER_CACHE_DISABLE=true
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"
# Tests never touch the user's home folder: the fixtures point QUAVARO_SAVEDIR at temporary folders,
# and this catches any that forget.
export HOME="$(mktemp -d)"

cd "$BUILD_DIR"
status=0
ctest --output-on-failure --timeout 1200 -j "$JOBS" "$@" || status=$?

# Every test that skipped itself, with its reason: a batch of a suite passes when its tests pass
# or skip, so CTest alone names only the skips of the tests that run alone.
list_skips() {
  awk '
    /^Output:$/ { out = 1; why = ""; reading = 0; next }
    /^<end of output>$/ { out = 0; next }
    !out { next }
    # gtest: "file:line: Skipped", the message lines (maybe none, maybe a blank line after them),
    # then "[  SKIPPED ] Name (N ms)".
    /^\[  SKIPPED \] .* \([0-9]+ ms\)$/ {
      name = $0; sub(/^\[  SKIPPED \] /, "", name); sub(/ \([0-9]+ ms\)$/, "", name)
      print "  " name ": " (why == "" ? "(no reason given)" : why)
      why = ""; reading = 0; next
    }
    /: Skipped$/ { reading = 1; why = ""; next }
    reading && (/^$/ || /^\[ /) { reading = 0; next }
    reading { why = (why == "" ? $0 : why " / " $0); next }
  ' Testing/Temporary/LastTest.log | sort -u
}
if [ -f Testing/Temporary/LastTest.log ]; then
  skips=$(list_skips)
  echo
  if [ -n "$skips" ]; then
    echo "test.sh: $(wc -l <<<"$skips") tests skipped themselves:"
    echo "$skips"
  else
    echo "test.sh: no test skipped itself"
  fi
fi

if [ "$status" -ne 0 ]; then
  # The failures at a glance, at the very end of a long log: for every failed run of a test,
  # its assertion and sanitizer lines and the last lines it printed.
  echo
  echo "test.sh: failed runs, at a glance:"
  awk '
    /^Output:$/ { out = 1; n = 0; k = 0; after = 0; failed = 0; next }
    /^<end of output>$/ { out = 0; next }
    # A failed assertion with the four lines after it (values and message), any crash line, and
    # the names of the failed tests (a batch of a suite runs several in one process).
    out && /: Failure$/ { after = 5 }
    out && (after > 0 || /Sanitizer|Tracer|SUMMARY|Segmentation|Abort|uncaught|runtime error|^\[  FAILED  \] [^0-9]/) {
      if (n < 20) hits[n++] = $0
      if (after > 0) after--
    }
    out { tail[k++ % 4] = $0 }
    /^Test Failed\.$/ { failed = 1; next }
    # The block ends with its own name: "NAME" end time: ...
    failed && /^".*" end time: / {
      name = $0; sub(/^"/, "", name); sub(/" end time: .*$/, "", name)
      print "--- " name
      for (i = 0; i < n; i++) print "  " hits[i]
      print "  (last lines)"
      for (i = (k > 4 ? k - 4 : 0); i < k; i++) print "  " tail[i % 4]
      failed = 0; n = 0; k = 0
    }
  ' Testing/Temporary/LastTest.log | head -n 150 || true
  exit "$status"
fi
