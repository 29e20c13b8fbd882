#!/bin/bash
# Photographs the skinned test dialog: starts Xvfb, runs the dialog under Wine's X11 driver (not
# the null driver the tests use) and saves the screen as a PNG. For eyes only; no test runs this.
# Needs xvfb and x11-apps (xwd).
# Usage: screenshot-skin.sh [BUILD_DIR] [OUT.png]     (defaults: build/win, skin-dialog.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -f "${1:-$root/build/win}")
out=$(readlink -f "${2:-skin-dialog.png}")
demo=$build/bin/skin-demo.exe
[ -f "$demo" ] || { echo "no $demo: build the target skin-demo first" >&2; exit 1; }
command -v xwd >/dev/null || { echo "xwd is missing (apt-get install x11-apps)" >&2; exit 1; }
. "$root/scripts/screen.sh"
start_screen "${SCREENSHOT_DISPLAY:-77}"
screen_scratch=$(mktemp --suffix=.xwd)

DISPLAY=$display WINEPREFIX=$prefix $WINE "$demo" 12 &
demo_pid=$!
sleep "${SCREENSHOT_DELAY:-6}"
xwd -root -silent -display "$display" > "$screen_scratch"
python3 "$root/scripts/xwd_to_png.py" "$screen_scratch" "$out"
wait "$demo_pid" || true
echo "$out"
