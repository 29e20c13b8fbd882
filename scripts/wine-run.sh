#!/bin/bash
# Runs one Windows program under Wine in a fresh prefix with the null display driver, started
# through our launcher so that the program has a live Windows parent (the watchdog ends a
# program whose parent is gone). Exit code and output are the program's own.
# Usage: wine-run.sh PROGRAM.exe [ARGS...]
set -uo pipefail
prog=$(readlink -f "$1"); shift
bin=$(dirname "$prog")
template=${PELLACOR_WINE_TEMPLATE:-/tmp/pellacor-wine-template}
wine=/usr/lib/wine/wine64
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml="

# One prepared prefix per machine; every run copies it.
(
  flock 9
  if [ ! -f "$template/.ready" ]; then
    rm -rf "$template"
    WINEPREFIX=$template $wine wineboot -i >/dev/null 2>&1
    WINEPREFIX=$template $wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
    WINEPREFIX=$template /usr/lib/wine/wineserver -w
    touch "$template/.ready"
  fi
) 9>"$template.lock"

prefix=$(mktemp -d /tmp/pellacor-wine.XXXXXX)
cleanup() { WINEPREFIX=$prefix /usr/lib/wine/wineserver -k >/dev/null 2>&1; rm -rf "$prefix"; }
trap cleanup EXIT
# The system folder is large and read-only to us: link it; the registry files are copied.
mkdir -p "$prefix/drive_c"
for d in "$template"/drive_c/*; do
  if [ "$(basename "$d")" = windows ]; then cp -al "$d" "$prefix/drive_c/"; else cp -a "$d" "$prefix/drive_c/"; fi
done
cp -a "$template"/*.reg "$template/.update-timestamp" "$template/dosdevices" "$prefix/"

winpath() { printf 'Z:%s' "${1//\//\\}"; }
launcher="$bin/pellacor-launch.exe"
if [ -f "$launcher" ] && [ "$(basename "$prog")" != pellacor-launch.exe ]; then
  WINEPREFIX=$prefix $wine "$launcher" "$(winpath "$prog")" "$@"
else
  WINEPREFIX=$prefix $wine "$prog" "$@"
fi
