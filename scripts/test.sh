#!/bin/bash
# Installs everything, builds, and runs every test: native ones under the sanitizers, then the
# Windows ones under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
status=0
(cd build/native && ctest --output-on-failure) || status=1
(cd build/win && ctest --output-on-failure -j 2) || status=1
exit $status
