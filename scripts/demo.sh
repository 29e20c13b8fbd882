#!/bin/bash
# Builds everything, starts Pellacor under Wine and prints a sample print job through its pipe,
# as the printer driver would send it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
. scripts/wine-prefix.sh
bin=$(pwd)/build/win/bin
prefix=$(new_wine_prefix)
trap 'drop_wine_prefix "$prefix"; rm -rf "$pages"' EXIT
export WINEPREFIX=$prefix
$WINESERVER -p

pages=$(mktemp -d)
python3 scripts/sample_pages.py "$pages" 3
out="$pages/Sample print job.pdf"

$WINE "$bin/pellacor-launch.exe" "$(winpath "$bin/Pellacor.exe")" &
launcher=$!
echo "Pellacor started; sending a sample print job of 3 pages:"
$WINE "$bin/driverclient.exe" job --wait 20000 --name "Sample print job" --form Letter \
  "$(winpath "$pages/page1.bmp")" "$(winpath "$pages/page2.bmp")" "$(winpath "$pages/page3.bmp")" || true
if [ -f "$out" ]; then echo "PDF written: $out"; else echo "(no PDF: this build of Pellacor refuses jobs)"; fi
$WINE "$bin/driverclient.exe" close
wait $launcher || true
echo "Pellacor ended."
