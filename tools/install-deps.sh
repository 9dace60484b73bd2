#!/usr/bin/env bash
# Installs every Debian package that the build, the game, the tests and the content tools need.
# Does nothing when all of them are present. Works as root, and through sudo otherwise.
set -euo pipefail

PACKAGES=(
  # toolchain and build
  # (clang builds the tests and the fuzz targets; llvm: llvm-symbolizer, which clang's sanitizer
  # runtime calls to name the functions, files and lines of its stack traces)
  build-essential cmake pkg-config ccache clang libclang-rt-14-dev lld llvm
  # engine and libraries the game links
  libirrlicht-dev libbullet-dev libenet-dev libopenal-dev libvorbis-dev
  libcurl4-openssl-dev libfribidi-dev libutfcpp-dev zlib1g-dev libpng-dev libjpeg-dev
  # tests and benchmarks
  # (x11-apps: xwd, with which the window tests take their pictures; libxtst-dev: the tests that
  # drive a race send their keys through XTest themselves; gdb: a test that gives up on the game
  # shows where its threads stood)
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth libgl1-mesa-dri gettext libx11-dev libxtst-dev xdotool x11-apps gdb
  # content tools (sound and music synthesis; fonts rasterised from DejaVu with FreeType)
  python3 sox libsox-fmt-all vorbis-tools fonts-dejavu-core python3-freetype
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
