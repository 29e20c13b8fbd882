#!/bin/bash
# Page imaging benchmark: our engine and PDF library doing the per-page steps of a print job,
# beside the anchors' figures (img2pdf, tiffcp + tiff2pdf, ImageMagick) from the same run.
# Usage: tests/bench/run.sh [PAGEDIR] [RUNS]   (PAGEDIR made by shared/bench/make-pages.sh if absent)
set -euo pipefail
. "$(dirname "$0")/common.sh"
pages=${1:-/tmp/pellacor-pages}; runs=${2:-3}
shared=$(cd "$root/../shared/bench" 2>/dev/null && pwd || echo /work/shared/bench)
bench_pages "$pages"
bench_native
out=$(mktemp -d); trap 'rm -rf "$out"' EXIT

echo "## anchors"
bash "$shared/anchors.sh" "$pages" "$runs"

median() {  # MODE OUTFILE ARGS... -> the median run's line (by wall time)
  local mode=$1 o=$2; shift 2
  for ((r = 0; r < runs; r++)); do "$bench" "$mode" "$o" "$@"; done | sort -t$'\t' -k3 -g | sed -n "$(( (runs + 1) / 2 ))p"
}
echo "## ours: mode pages wall_s cpu_s peak_rss_kB bytes pages/s cpu_s/page bytes/page"
show() { awk -F'\t' -v tag="$1" '{printf "%s\t%s\t%s\t%s\t%s\t%s\t%s\t%.1f\t%.4f\t%d\n", tag, $1, $2, $3, $4, $5, $6, $2/$3, $4/$2, $6/$2}'; }
median colour300 "$out/c.pdf" "$pages"/bmp/p*.bmp | show colour300
median bw300 "$out/b.pdf" "$pages"/bmp/p*.bmp | show bw300-from-24bit-bmp
median colour75 "$out/s.pdf" "$pages"/bmp/p*.bmp | show colour75
median colour300 "$out/e.pdf" "$pages"/bmp/p*.bmp --encrypt 1 | show colour300-encrypted-128
median colour75 "$out/m20.pdf" "$pages"/bmp/p*.bmp | show memory-20-pages
median colour75 "$out/m100.pdf" "$pages"/bmp/p*.bmp --repeat 5 | show memory-100-pages
for f in "$out"/*.pdf; do qpdf --check --password=secret "$f" > /dev/null || echo "qpdf --check failed: $f"; done
