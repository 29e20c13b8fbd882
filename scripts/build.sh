#!/bin/bash
# Installs what the build needs, then builds both trees: build/native (g++, sanitizers) and
# build/win (mingw-w64, run under Wine).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-packages.sh
bash scripts/build-deps.sh
jobs=$(nproc)
cmake -S . -B build/native -G Ninja > /dev/null
cmake --build build/native -j "$jobs"
cmake -S . -B build/win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake > /dev/null
cmake --build build/win -j "$jobs"
