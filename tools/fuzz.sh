#!/usr/bin/env bash
# Builds one libFuzzer target optimised for running (-O1 -g, sanitizers on, asserts kept) in
# build/fuzz-run and runs it for a number of seconds from its seeds.
#
#   tools/fuzz.sh <target> [seconds] [more libFuzzer options...]
#   tools/fuzz.sh scene 600 -jobs=1
#
# <target> is the name after "fuzz_" in fuzz/fuzz_<target>.cpp. The seeds in
# tests/fuzz-corpus/<target>/ are read but never written: what the run finds goes to
# build/fuzz-run/corpus/<target>/ (kept between runs), crashes to build/fuzz-run/crashes/.
# fuzz/fuzz_<target>.dict is used when it exists. QUAVARO_JOBS sets the build's parallelism.
# CI only checks that the targets compile and link (the target fuzz_targets of the test build,
# against its library, which carries no coverage instrumentation); a run needs the whole game
# instrumented, and -O1 is the usual level for running them and gives several times the inputs a
# second.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ]; then
  echo "usage: tools/fuzz.sh <target> [seconds] [libFuzzer options...]" >&2
  echo "targets:" $(ls fuzz/fuzz_*.cpp | sed 's|fuzz/fuzz_||; s|\.cpp$||') >&2
  exit 2
fi
TARGET=$1
SECONDS_TO_RUN=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
if [ ! -f "fuzz/fuzz_${TARGET}.cpp" ]; then
  echo "tools/fuzz.sh: no fuzz target '${TARGET}' (fuzz/fuzz_${TARGET}.cpp)" >&2
  exit 2
fi
if [ ! -d "tests/fuzz-corpus/${TARGET}" ]; then
  echo "tools/fuzz.sh: no seeds for '${TARGET}' (tests/fuzz-corpus/${TARGET}/)" >&2
  exit 2
fi

BUILD=build/fuzz-run
JOBS=${QUAVARO_JOBS:-3}
export CCACHE_BASEDIR="$PWD"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  # A Debug build keeps the asserts; its flags are replaced by -O1 -g.
  CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-O1 -g" \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DQUAVARO_FUZZ=ON -DQUAVARO_TESTS=OFF >/dev/null
fi
cmake --build "$BUILD" -j "$JOBS" --target "fuzz_${TARGET}"

CORPUS="$BUILD/corpus/${TARGET}"
CRASHES="$BUILD/crashes/${TARGET}"
mkdir -p "$CORPUS" "$CRASHES"
DICT=()
if [ -f "fuzz/fuzz_${TARGET}.dict" ]; then
  DICT=("-dict=fuzz/fuzz_${TARGET}.dict")
fi
exec "$BUILD/fuzz/fuzz_${TARGET}" -max_total_time="$SECONDS_TO_RUN" -print_final_stats=1 \
  -artifact_prefix="$CRASHES/" "${DICT[@]}" "$@" "$CORPUS" "tests/fuzz-corpus/${TARGET}"
