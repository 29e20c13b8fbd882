#!/bin/bash
# Whole print jobs under Wine, driver client to saved PDF, beside the native page benchmark
# (pdf_bench) on the same pages in the same run: 20 Letter pages at 300 dpi in colour at 300 dpi,
# black and white, and colour at 75 dpi; what a page costs the job itself (pages of 16 x 16 pixels);
# then Pellacor's peak memory in a 100-page colour job beside a 20-page one. A benchmark that prints
# its figures, not a test.
# Usage: tests/bench/jobs.sh [PAGEDIR] [RUNS]   (PAGEDIR made by shared/bench/make-pages.sh if absent;
#        both programs are built in release trees of their own, build/h3-bench and build/win-bench)
set -euo pipefail
. "$(dirname "$0")/common.sh"
pages=${1:-/tmp/pellacor-pages}; runs=${2:-3}
bench_pages "$pages"
bench_native
bench_windows
bench_wine
key='HKCU\SOFTWARE\Vantrel\Orlenta\Settings'
setting() { $WINE reg add "$key" /v "$1" /t "${3:-REG_SZ}" /d "$2" /f > /dev/null; }
client() { $WINE "$bin/driverclient.exe" "$@"; }

# Pellacor's process as Linux sees it, and the processor time it has taken, in clock ticks: Wine
# does not report another process's times.
pellacor_pid() {
  local p
  for p in $(pgrep -f '^[A-Z]:.*\\Pellacor\.exe'); do
    tr '\0' '\n' < /proc/$p/environ 2> /dev/null | grep -qx "WINEPREFIX=$prefix" && { echo "$p"; return; }
  done
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
ticks=$(getconf CLK_TCK)

# MODE COPIES -> the driver client's summary line, then Pellacor's figures after the job. Each job
# has a Pellacor of its own; the page files are links, since Pellacor deletes what it has imaged.
wine_job() {
  local mode=$1 copies=$2 out args=() files=() c f
  rm -rf "$work/in"; mkdir "$work/in"
  for ((c = 1; c <= copies; c++)); do
    for f in "${jobpages:-$pages}"/bmp/p*.bmp; do ln "$f" "$work/in/c${c}-$(basename "$f")"; files+=("$(winpath "$work/in/c${c}-$(basename "$f")")"); done
  done
  case $mode in
    colour300) out=$work/colour300.pdf; setting SilentMode Yes; setting SilentPrintInColor Yes ;;
    bw300) out=$work/bw300.pdf; setting SilentMode Yes; setting SilentPrintInColor No; args=(--mono) ;;
    colour75 | colour300-dialog)  # silent mode always takes 300 dpi: 75 is the user's choice
      out=$work/bench.pdf; setting SilentMode No; setting LastOutputMode 1015 REG_DWORD
      setting LastOutputRes "$([ "$mode" = colour75 ] && echo 1033 || echo 1032)" REG_DWORD
      setting RecentPath "$(winpath "$work")"; args=(--accept) ;;
  esac
  setting SilentFilePathName "$(winpath "$out")"
  rm -f "$out"
  $WINE "$bin/pellacor-launch.exe" "$(winpath "$bin/Pellacor.exe")" & local launcher=$!
  until client figures > /dev/null 2>&1; do sleep 0.2; done
  local pid cpu
  pid=$(pellacor_pid)
  cpu=$(cpu_ticks "$pid")
  client job --wait 20000 --name bench --pdf "$(winpath "$out")" "${args[@]}" "${files[@]}" |
    grep '^summary' | tr -d '\n'
  echo " cpu $(( $(cpu_ticks "$pid") - cpu ))"
  client figures
  client close > /dev/null; wait $launcher || true
  qpdf --check "$out" > /dev/null || echo "qpdf --check failed: $out"
}

median_by() {  # COLUMN -> the median line of the input by that awk field
  sort -t' ' -k"$1" -g | sed -n "$(( (runs + 1) / 2 ))p"
}

echo "## native pdf_bench beside whole jobs under Wine, runs taken in turns, median of $runs by pages/s"
echo "## (cpu_s/page: processor time per page; Pellacor's own under Wine)"
printf '%-16s %10s %13s %13s %10s %13s %13s %7s\n' mode native_p/s native_B/page native_cpu/pg \
  wine_p/s wine_B/page wine_cpu/pg ratio
# colour300-dialog: the job of colour300 with the destination dialog on screen, as colour75's is.
for mode in colour300 bw300 colour75 colour300-dialog; do
  : > "$work/native"; : > "$work/wine"
  for ((r = 0; r < runs; r++)); do
    "$bench" "${mode%-dialog}" "$work/native.pdf" "$pages"/bmp/p*.bmp |
      awk -F'\t' '{printf "%.3f %d %.4f\n", $2/$3, $6/$2, $4/$2}' >> "$work/native"
    wine_job "$mode" 1 | head -1 |
      awk -v t="$ticks" '{printf "%.3f %d %.4f\n", $2/$4, $9/$2, $14/t/$2}' >> "$work/wine"
  done
  native=$(median_by 1 < "$work/native"); wine=$(median_by 1 < "$work/wine")
  echo "$mode $native $wine" |
    awk '{printf "%-16s %10s %13s %13s %10s %13s %13s %7.2f\n", $1, $2, $3, $4, $5, $6, $7, $5 / $2}'
done

# What a page costs the job itself (pipe, dialog, files) beside the page's imaging: 20 pages of
# 16 x 16 pixels, whose imaging costs next to nothing.
mkdir -p "$work/tiny/bmp"
python3 - "$work/tiny/bmp" <<'PY'
import struct, sys
w = h = 16; row = (w * 3 + 3) // 4 * 4; data = b"\xff" * (row * h)
head = b"BM" + struct.pack("<IHHI", 54 + len(data), 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 11811, 11811, 0, 0)
for i in range(1, 21):
    open("%s/p%02d.bmp" % (sys.argv[1], i), "wb").write(head + data)
PY
: > "$work/native"; : > "$work/wine"
for ((r = 0; r < runs; r++)); do
  "$bench" colour300 "$work/native.pdf" "$work"/tiny/bmp/p*.bmp | awk -F'\t' '{printf "%.2f\n", 1000 * $3 / $2}' >> "$work/native"
  jobpages=$work/tiny wine_job colour300 1 | head -1 | awk '{printf "%.2f\n", 1000 * $4 / $2}' >> "$work/wine"
done
echo "## a page of 16 x 16 pixels, median of $runs: native pdf_bench $(median_by 1 < "$work/native") ms, whole job under Wine $(median_by 1 < "$work/wine") ms"

echo "## Pellacor's memory after a colour job at 300 dpi (kB)"
for copies in 1 5; do
  echo "$((copies * 20)) pages: $(wine_job colour300 "$copies" | sed -n 2p)"
done
