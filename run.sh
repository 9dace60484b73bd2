#!/usr/bin/env bash
# Installs what is missing, builds the release configuration and starts the game with the given options.
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh

BUILD_DIR=build/release
export CCACHE_BASEDIR="$PWD"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DQUAVARO_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target quavaro

exec "$BUILD_DIR/quavaro" "$@"
