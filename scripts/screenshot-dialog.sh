#!/bin/bash
# Photographs the destination dialog in four states under Xvfb with Wine's X11 driver: fresh
# settings, a password typed with its confirmation, the imaging look, and the About box over it.
# For eyes only; no test runs this. Needs xvfb and x11-apps (xwd).
# Usage: screenshot-dialog.sh [BUILD_DIR] [OUT_DIR]     (defaults: build/win, .)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -f "${1:-$root/build/win}")
out=$(readlink -f "${2:-.}")
demo=$build/bin/destination-demo.exe
[ -f "$demo" ] || { echo "no $demo: build the target destination-demo first" >&2; exit 1; }
command -v xwd >/dev/null || { echo "xwd is missing (apt-get install x11-apps)" >&2; exit 1; }
. "$root/scripts/screen.sh"
start_screen "${SCREENSHOT_DISPLAY:-78}"
shot=$(mktemp --suffix=.xwd)
screen_scratch=$shot

for state in fresh password imaging about; do
  DISPLAY=$display WINEPREFIX=$prefix $WINE "$demo" show "$state" 8 &
  demo_pid=$!
  sleep "${SCREENSHOT_DELAY:-5}"
  xwd -root -silent -display "$display" > "$shot"
  python3 "$root/scripts/xwd_to_png.py" "$shot" "$out/destination-$state.png"
  wait "$demo_pid" || true
  echo "$out/destination-$state.png"
done
