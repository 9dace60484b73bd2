#!/usr/bin/env bash
# Checks that a build folder's compiler flags still report planted memory and undefined-behaviour
# faults: a heap overflow, a use after free, a signed overflow, a leak and an out-of-range vector
# index. Each fault is compiled into a tiny program with exactly the flags and definitions that the
# folder compiles the game library with (its optimisation level included) and linked like the test
# binary; each run must fail with the sanitizer's (or the library assertion's) report, and that report
# must name the faulty line of the program (the stack traces of the test suite need the debug
# information). An optimiser may drop a faulty access whose result is unused, so every fault's
# result goes into the exit status. The environment is that of test.sh (its leak suppressions).
#
#   bench/sanitizer_faults.sh [BUILD_DIR]      (default: build/test; the folder must be configured)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${1:-build/test}
FLAGS_FILE="$BUILD_DIR/src/CMakeFiles/quavaro_lib.dir/flags.make"
CACHE="$BUILD_DIR/CMakeCache.txt"
if [ ! -f "$FLAGS_FILE" ] || [ ! -f "$CACHE" ]; then
  echo "sanitizer_faults: $BUILD_DIR is not a configured build folder (no $FLAGS_FILE)" >&2
  exit 2
fi
CXX=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$CACHE")
CXX_FLAGS=$(sed -n 's/^CXX_FLAGS = //p' "$FLAGS_FILE")
CXX_DEFINES=$(sed -n 's/^CXX_DEFINES = //p' "$FLAGS_FILE")
if [[ "$CXX_FLAGS" != *-fsanitize=address,undefined* ]]; then
  echo "sanitizer_faults: $BUILD_DIR is not a sanitizer build (CXX_FLAGS: $CXX_FLAGS)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every value comes from the command line, so that the compiler can neither fold a fault away
# nor prove it at compile time.
cat >"$work/planted_faults.cpp" <<'EOF'
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

static char* volatile g_kept;

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const int n = std::atoi(argv[2]);
  if (std::strcmp(argv[1], "heap-overflow") == 0) {
    int* values = new int[n];
    for (int i = 0; i < n; ++i) values[i] = i;
    const int past_end = values[n];  // planted: heap-overflow
    delete[] values;
    return past_end & 1;
  }
  if (std::strcmp(argv[1], "use-after-free") == 0) {
    int* value = new int(n);
    delete value;
    return *value & 1;  // planted: use-after-free
  }
  if (std::strcmp(argv[1], "signed-overflow") == 0) {
    const int big = INT_MAX - 1;
    const int sum = big + n;  // planted: signed-overflow
    return sum & 1;
  }
  if (std::strcmp(argv[1], "leak") == 0) {
    g_kept = new char[64 + n];  // planted: leak
    g_kept[0] = static_cast<char>(n);
    const int first = g_kept[0];
    g_kept = nullptr;
    return first & 1;
  }
  if (std::strcmp(argv[1], "vector-index") == 0) {
    std::vector<int> values(n, 1);
    return values[n] & 1;  // planted: vector-index
  }
  return 2;
}
EOF

# The definitions keep the quotes of their string values: the shell splits them as it would a command.
eval "defines=($CXX_DEFINES)"
# shellcheck disable=SC2086  # the flags are a list of words
"$CXX" "${defines[@]}" $CXX_FLAGS -o "$work/planted_faults" "$work/planted_faults.cpp" \
  -fsanitize=address,undefined -no-pie

export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1"

# fault name, argument, the report's words
cases=(
  "heap-overflow|8|AddressSanitizer: heap-buffer-overflow"
  "use-after-free|8|AddressSanitizer: heap-use-after-free"
  "signed-overflow|8|runtime error: signed integer overflow"
  "leak|8|LeakSanitizer: detected memory leaks"
  "vector-index|8|Assertion '__n < this->size()' failed"
)
echo "sanitizer_faults: $BUILD_DIR, flags: $CXX_FLAGS"
missed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r fault arg report <<<"$entry"
  status=0
  # (the braces keep the shell's own "Aborted" line out of the output)
  { "$work/planted_faults" "$fault" "$arg" >"$work/$fault.log" 2>&1; } 2>/dev/null || status=$?
  # The planted line, as the report must name it.
  line=$(grep -n "// planted: $fault\$" "$work/planted_faults.cpp" | cut -d: -f1)
  if [ "$status" -eq 0 ]; then
    echo "MISSED   $fault: the program ended normally"
    missed=$((missed + 1))
  elif ! grep -qF "$report" "$work/$fault.log"; then
    echo "MISSED   $fault: exit status $status without \"$report\""
    sed 's/^/         | /' "$work/$fault.log" | head -n 15
    missed=$((missed + 1))
  elif [ "$fault" != vector-index ] && ! grep -q "planted_faults.cpp:$line" "$work/$fault.log"; then
    echo "NO LINE  $fault: reported, but its trace does not name planted_faults.cpp:$line"
    sed 's/^/         | /' "$work/$fault.log" | head -n 25
    missed=$((missed + 1))
  else
    echo "REPORTED $fault (planted_faults.cpp:$line)"
  fi
done
if [ "$missed" -ne 0 ]; then
  echo "sanitizer_faults: $missed planted fault(s) not reported as expected" >&2
  exit 1
fi
echo "sanitizer_faults: every planted fault was reported"
