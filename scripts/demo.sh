#!/bin/bash
# Builds what it needs, starts Pellacor under Wine in silent mode and prints a sample print job of
# three report pages through its pipe, as the printer driver would send it. The PDF is kept in
# build/demo; the script fails when none comes out or qpdf finds fault with it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh demo
. scripts/wine-prefix.sh
bin=$(pwd)/build/win/bin
out_dir=$(pwd)/build/demo
out="$out_dir/Sample print job.pdf"
mkdir -p "$out_dir"
rm -f "$out"
pages=$(mktemp -d)
prefix=$(new_wine_prefix)
trap 'drop_wine_prefix "$prefix"; rm -rf "$pages"' EXIT
export WINEPREFIX=$prefix
$WINESERVER -p

python3 scripts/sample_pages.py "$pages" 3

# Silent mode: no dialog; the stored settings say where the PDF goes.
key='HKCU\SOFTWARE\Vantrel\Orlenta\Settings'
$WINE reg add "$key" /v SilentMode /d Yes /f >/dev/null
$WINE reg add "$key" /v SilentFilePathName /d "$(winpath "$out")" /f >/dev/null
$WINE reg add "$key" /v SilentPrintInColor /d Yes /f >/dev/null
$WINE reg add "$key" /v SilentAppendToFile /d No /f >/dev/null

$WINE "$bin/pellacor-launch.exe" "$(winpath "$bin/Pellacor.exe")" &
launcher=$!
echo "Pellacor started; sending a sample print job of 3 Letter pages at 300 dpi:"
status=0
# A message box in silent mode waits for a user who is not there: give up after a while.
timeout 300 $WINE "$bin/driverclient.exe" job --wait 20000 --name "Sample print job" --form Letter \
  --pdf "$(winpath "$out")" \
  "$(winpath "$pages/page1.bmp")" "$(winpath "$pages/page2.bmp")" "$(winpath "$pages/page3.bmp")" \
  || status=$?
$WINE "$bin/driverclient.exe" close || true
wait $launcher || true
echo "Pellacor ended."

if [ $status -ne 0 ] || [ ! -s "$out" ]; then
  echo "demo FAILED: no PDF came out (driver client status $status)" >&2
  exit 1
fi
qpdf --check "$out" >/dev/null || { echo "demo FAILED: qpdf --check finds fault with $out" >&2; exit 1; }
echo "PDF: $out"
echo "pages: $(qpdf --show-npages "$out") (qpdf --check: no errors)"
