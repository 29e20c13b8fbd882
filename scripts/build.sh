#!/bin/bash
# Installs what the build needs, then builds.
#   build.sh        both trees whole: build/native (g++, sanitizers) and build/win (mingw-w64,
#                   run under Wine), every program and test
#   build.sh demo   only what the demo runs: Pellacor, Vaultine, the launcher and the driver client
#                   in build/win; nothing native, no test program
set -euo pipefail
cd "$(dirname "$0")/.."
what=${1:-all}
if [ "$what" = demo ]; then
  bash scripts/install-packages.sh demo
else
  bash scripts/install-packages.sh
fi
bash scripts/build-deps.sh
jobs=$(nproc)
cmake -S . -B build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake > /dev/null
if [ "$what" = demo ]; then
  cmake --build build/win -j "$jobs" --target Pellacor Vaultine pellacor-launch driverclient
  exit 0
fi
cmake -S . -B build/native -G Ninja > /dev/null
cmake --build build/native -j "$jobs"
cmake --build build/win -j "$jobs"
