#!/bin/bash
# Whole print jobs under Wine, driver client to saved PDF, beside the native page benchmark
# (pdf_bench) on the same pages in the same run: 20 Letter pages at 300 dpi in colour at 300 dpi,
# black and white, and colour at 75 dpi; then Pellacor's peak memory in a 100-page colour job
# beside a 20-page one. A benchmark that prints its figures, not a test.
# Usage: tests/bench/jobs.sh [PAGEDIR] [RUNS]   (PAGEDIR made by shared/bench/make-pages.sh if absent;
#        needs the build/win tree built)
set -euo pipefail
. "$(dirname "$0")/common.sh"
pages=${1:-/tmp/pellacor-pages}; runs=${2:-3}
bench_pages "$pages"
bench_native
bench_wine
key='HKCU\SOFTWARE\Vantrel\Orlenta\Settings'
setting() { $WINE reg add "$key" /v "$1" /t "${3:-REG_SZ}" /d "$2" /f > /dev/null; }
client() { $WINE "$bin/driverclient.exe" "$@"; }

# MODE COPIES -> the driver client's summary line, then Pellacor's figures after the job. Each job
# has a Pellacor of its own; the page files are links, since Pellacor deletes what it has imaged.
wine_job() {
  local mode=$1 copies=$2 out args=() files=() c f
  rm -rf "$work/in"; mkdir "$work/in"
  for ((c = 1; c <= copies; c++)); do
    for f in "$pages"/bmp/p*.bmp; do ln "$f" "$work/in/c${c}-$(basename "$f")"; files+=("$(winpath "$work/in/c${c}-$(basename "$f")")"); done
  done
  case $mode in
    colour300) out=$work/colour300.pdf; setting SilentMode Yes; setting SilentPrintInColor Yes ;;
    bw300) out=$work/bw300.pdf; setting SilentMode Yes; setting SilentPrintInColor No; args=(--mono) ;;
    colour75)  # silent mode always takes 300 dpi: the user chooses 75 in the dialog
      out=$work/bench.pdf; setting SilentMode No; setting LastOutputRes 1033 REG_DWORD
      setting LastOutputMode 1015 REG_DWORD; setting RecentPath "$(winpath "$work")"; args=(--accept) ;;
  esac
  setting SilentFilePathName "$(winpath "$out")"
  rm -f "$out"
  $WINE "$bin/pellacor-launch.exe" "$(winpath "$bin/Pellacor.exe")" & local launcher=$!
  client job --wait 20000 --name bench --pdf "$(winpath "$out")" "${args[@]}" "${files[@]}" | grep '^summary'
  client figures
  client close > /dev/null; wait $launcher || true
  qpdf --check "$out" > /dev/null || echo "qpdf --check failed: $out"
}

median_by() {  # COLUMN -> the median line of the input by that awk field
  sort -t' ' -k"$1" -g | sed -n "$(( (runs + 1) / 2 ))p"
}

echo "## pages/s and bytes/page: native pdf_bench beside whole jobs under Wine, median of $runs"
printf '%-10s %12s %14s %12s %14s %8s\n' mode native_p/s native_B/page wine_p/s wine_B/page ratio
for mode in colour300 bw300 colour75; do
  native=$(for ((r = 0; r < runs; r++)); do "$bench" "$mode" "$work/native.pdf" "$pages"/bmp/p*.bmp; done |
           awk -F'\t' '{printf "%.3f %d\n", $2/$3, $6/$2}' | median_by 1)
  wine=$(for ((r = 0; r < runs; r++)); do wine_job "$mode" 1 | head -1; done |
         awk '{printf "%.3f %d\n", $2/$4, $9/$2}' | median_by 1)
  echo "$mode $native $wine" | awk '{printf "%-10s %12s %14s %12s %14s %8.2f\n", $1, $2, $3, $4, $5, $4 / $2}'
done

echo "## Pellacor's memory after a colour job at 300 dpi (kB)"
for copies in 1 5; do
  echo "$((copies * 20)) pages: $(wine_job colour300 "$copies" | tail -1)"
done
