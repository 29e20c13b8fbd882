#!/bin/bash
# Photographs the skinned test dialog: starts Xvfb, runs the dialog under Wine's X11 driver (not
# the null driver the tests use) and saves the screen as a PNG. For eyes only; no test runs this.
# Needs xvfb and imagemagick (apt-get install xvfb imagemagick).
# Usage: screenshot-skin.sh [BUILD_DIR] [OUT.png]     (defaults: build/win, skin-dialog.png)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(readlink -f "${1:-$root/build/win}")
out=$(readlink -f "${2:-skin-dialog.png}")
demo=$build/bin/skin-demo.exe
[ -f "$demo" ] || { echo "no $demo: build the target skin-demo first" >&2; exit 1; }
command -v import >/dev/null || { echo "ImageMagick's import is missing" >&2; exit 1; }
. "$root/scripts/wine-prefix.sh"

display=:${SCREENSHOT_DISPLAY:-77}
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
prefix=$(new_wine_prefix)
cleanup() {
  drop_wine_prefix "$prefix"
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
# The test prefixes draw nowhere; this one draws on the X server.
WINEPREFIX=$prefix $WINE reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1
sleep 1

DISPLAY=$display WINEPREFIX=$prefix $WINE "$demo" 12 &
demo_pid=$!
sleep "${SCREENSHOT_DELAY:-6}"
import -display "$display" -window root "$out"
wait "$demo_pid" || true
echo "$out"
