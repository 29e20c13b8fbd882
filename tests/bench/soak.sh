#!/bin/bash
# Soak run: many short silent jobs through one Pellacor under Wine; Pellacor's threads and memory
# at start, middle and end, and what is left in Wine's temporary folder afterwards. Not a test.
# Usage: tests/bench/soak.sh [JOBS]   (needs the build/win tree built)
set -euo pipefail
. "$(dirname "$0")/common.sh"
jobs=${1:-1000}
bench_wine

# A short page: a 2 x 1.5 inch picture at 300 dpi, a colour band over grey text-like lines.
python3 - "$work/page.bmp" <<'PY'
import struct, sys
w, h = 600, 450
rows = []
for y in range(h):
    if y < 120:
        row = bytes((200 - y, 80 + y, 40)) * w
    else:
        row = b"".join(b"\x30\x30\x30" if (y % 20 < 4 and x % 90 < 70) else b"\xff\xff\xff" for x in range(w))
    rows.append(row)
pixels = b"".join(reversed(rows))
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 11811, 11811, 0, 0)
open(sys.argv[1], "wb").write(struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54) + info + pixels)
PY

key='HKCU\SOFTWARE\Vantrel\Orlenta\Settings'
$WINE reg add "$key" /v SilentMode /d Yes /f > /dev/null
$WINE reg add "$key" /v SilentFilePathName /d "$(winpath "$work/soak.pdf")" /f > /dev/null
temp=$($WINE cmd /c echo %TEMP% 2> /dev/null | tr -d '\r')
temp_unix=$($WINE winepath -u "$temp" 2> /dev/null | tr -d '\r')
before=$(ls -A "$temp_unix" | sort)

$WINE "$bin/pellacor-launch.exe" "$(winpath "$bin/Pellacor.exe")" & launcher=$!
echo "## $jobs one-page jobs; Pellacor's figures (threads, memory)"
status=0
$WINE "$bin/driverclient.exe" soak --wait 20000 --jobs "$jobs" --name soak "$(winpath "$work/page.bmp")" || status=$?
$WINE "$bin/driverclient.exe" close > /dev/null; wait $launcher || true
qpdf --check "$work/soak.pdf" > /dev/null && echo "last PDF: $(qpdf --show-npages "$work/soak.pdf") page, qpdf --check passes"

left=$(comm -13 <(echo "$before") <(ls -A "$temp_unix" | sort))
echo "## files left in Wine's temporary folder ($temp): $(echo -n "$left" | grep -c . || true)"
[ -z "$left" ] || echo "$left"
exit $status
