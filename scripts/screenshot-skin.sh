#!/bin/bash
# Photographs the skinned test dialog at each display scale asked for (100% and 150% by default):
# starts Xvfb, runs the dialog under Wine's X11 driver (not the null driver the tests use) on
# Wine's virtual desktop and saves the screen as a PNG per scale. For eyes only; no test runs
# this. Needs xvfb and x11-apps (xwd).
# Usage: screenshot-skin.sh [BUILD_DIR] [OUT_PREFIX]  (defaults: build/win, skin-dialog: skin-dialog-100.png, ...)
#        SCALES="100 200" screenshot-skin.sh ...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -f "${1:-$root/build/win}")
out=$(readlink -f "${2:-skin-dialog}")
out=${out%.png}
demo=$build/bin/skin-demo.exe
[ -f "$demo" ] || { echo "no $demo: build the target skin-demo first" >&2; exit 1; }
command -v xwd >/dev/null || { echo "xwd is missing (apt-get install x11-apps)" >&2; exit 1; }
. "$root/scripts/screen.sh"
start_screen "${SCREENSHOT_DISPLAY:-77}"

for scale in ${SCALES:-100 150}; do
  set_scale "$scale"
  shoot "$out-$scale.png" "$demo" 8
done
