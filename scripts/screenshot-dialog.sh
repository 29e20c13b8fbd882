#!/bin/bash
# Photographs the destination dialog under Xvfb with Wine's X11 driver, at each display scale
# asked for (100% and 150% by default: LogPixels 96 and 144) and in four states: fresh settings,
# a password typed with its confirmation, the imaging look, and the About box over it. Wine's
# virtual desktop draws the desktop behind the windows. For eyes only; no test runs this. Needs
# xvfb and x11-apps (xwd).
# Usage: screenshot-dialog.sh [BUILD_DIR] [OUT_DIR]     (defaults: build/win, .)
#        SCALES="100 125 150 200" screenshot-dialog.sh ...
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -f "${1:-$root/build/win}")
out=$(readlink -f "${2:-.}")
demo=$build/bin/destination-demo.exe
[ -f "$demo" ] || { echo "no $demo: build the target destination-demo first" >&2; exit 1; }
command -v xwd >/dev/null || { echo "xwd is missing (apt-get install x11-apps)" >&2; exit 1; }
. "$root/scripts/screen.sh"
start_screen "${SCREENSHOT_DISPLAY:-78}"

for scale in ${SCALES:-100 150}; do
  set_scale "$scale"
  for state in ${STATES:-fresh password imaging about}; do
    shoot "$out/destination-$state-$scale.png" "$demo" show "$state" 8
  done
done
