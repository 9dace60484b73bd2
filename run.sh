#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts the game with the given options.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh

BUILD_DIR=build/release
export CCACHE_BASEDIR="$PWD"
# A clone in another folder reuses what any clone compiled: ccache leaves the build folder out
# of the key of a build with debug information (the objects then name the folder of the first
# build, which only shows in the paths of stack traces), and caches the files compiled with the
# precompiled header.
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DQUAVARO_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target quavaro

exec "$BUILD_DIR/quavaro" "$@"
