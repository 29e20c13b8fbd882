#!/bin/bash
# Runs one Windows program under Wine in a fresh prefix with the null display driver, started
# through our launcher so that the program has a live Windows parent (Pellacor ends when its
# parent is gone). Exit code and output are the program's own. With PELLACOR_WINE_DPI set, the
# prefix's system display scale is that many dots per inch (96 is 100%).
# Usage: wine-run.sh PROGRAM.exe [ARGS...]
set -uo pipefail
. "$(dirname "$0")/wine-prefix.sh"
prog=$(readlink -f "$1"); shift
prefix=$(new_wine_prefix)
trap 'drop_wine_prefix "$prefix"' EXIT
if [ -n "${PELLACOR_WINE_DPI:-}" ]; then set_wine_dpi "$prefix" "$PELLACOR_WINE_DPI"; fi
launcher=$(dirname "$prog")/pellacor-launch.exe
if [ -f "$launcher" ] && [ "$(basename "$prog")" != pellacor-launch.exe ]; then
  WINEPREFIX=$prefix $WINE "$launcher" "$(winpath "$prog")" "$@"
else
  WINEPREFIX=$prefix $WINE "$prog" "$@"
fi
