#!/bin/bash
# Page imaging by kind of page (make-kinds.py): for each kind and for the whole set, our pages per
# second and bytes beside img2pdf and tiffcp + tiff2pdf -z (colour 300 dpi) and ImageMagick's
# -scale 25% (colour 75 dpi), all from the same run; black and white is ours alone. Each figure is
# the median of RUNS runs, the tools taken in turns so that each run of each sees the same load;
# the spread (slowest over fastest run) shows the machine's noise.
# Usage: tests/bench/kinds.sh [KINDDIR] [RUNS] [KIND...]   (KINDDIR made when it has no pages)
set -euo pipefail
. "$(dirname "$0")/common.sh"
pages=${1:-/tmp/pellacor-kinds}; runs=${2:-3}; shift $(( $# > 2 ? 2 : $# ))
kinds=("${@:-text screenshot photo mixed greyscan blank}"); kinds=(${kinds[*]})
for b in gs img2pdf tiff2pdf tiffcp /usr/bin/convert; do
  command -v $b >/dev/null || { apt-get update -qq; DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ghostscript img2pdf libtiff-tools imagemagick; break; }
done
[ -f "$pages/blank/bmp/p01.bmp" ] || python3 "$root/tests/bench/make-kinds.py" "$pages" > /dev/null
bench_native
W=$(mktemp -d)
# Debian's ImageMagick policy forbids PDF output and caps memory; lift both for this run only.
POL=/etc/ImageMagick-6/policy.xml; cp $POL "$W/policy.orig"
sed -e 's/rights="none" pattern="PDF"/rights="read|write" pattern="PDF"/' \
    -e 's/name="memory" value="[^"]*"/name="memory" value="12GiB"/' \
    -e 's/name="map" value="[^"]*"/name="map" value="16GiB"/' \
    -e 's/name="area" value="[^"]*"/name="area" value="4GP"/' \
    -e 's/name="disk" value="[^"]*"/name="disk" value="16GiB"/' "$W/policy.orig" > $POL
trap 'cp "$W/policy.orig" '"$POL"'; rm -rf "$W"' EXIT

# TOOL OUT CMD...: one run, appending "TOOL wall_s rss_kB bytes" to $W/runs
once() {
  local tool=$1 out=$2 e m; shift 2
  rm -f "$out"
  /usr/bin/time -f '%e %M' -o "$W/t" "$@" > /dev/null 2>> "$W/err"
  read -r e m < <(tail -1 "$W/t")
  echo "$tool $e $m $(stat -c %s "$out")" >> "$W/runs"
}

printf '# pages/s and bytes/page per tool (spread = slowest/fastest of %d runs); ratios ours/anchor\n' "$runs"
printf '%-11s %-7s %5s %8s %6s %10s %6s %9s\n' kind dpi pages pages/s spread bytes/page rss_MB anchor
report() {  # KIND TOOL PAGES [anchor]: the median run of TOOL from $W/runs
  local wall spread rss bytes
  read -r wall spread rss bytes < <(awk -v t="$2" '$1 == t' "$W/runs" | sort -k2 -g |
    awk '{w[NR] = $2; if ($3 > rss) rss = $3; bytes = $4}
         END {printf "%s %.2f %s %s\n", w[int((NR + 1) / 2)], w[NR] / (w[1] > 0 ? w[1] : 1), rss, bytes}')
  printf '%-11s %-7s %5d %8.2f %6.2f %10d %6d %9s\n' "$1" "$2" "$3" "$(echo "$3 / $wall" | bc -l)" \
    "$spread" $(( bytes / $3 )) $(( rss / 1024 )) "${4:-}"
  echo "$1 $2 $3 $wall $bytes" >> "$W/figures"
}
run_kind() {  # NAME DIRS...
  local name=$1; shift
  local bmps=() tifs=()
  for d in "$@"; do bmps+=("$d"/bmp/p*.bmp); tifs+=("$d"/tif24/p*.tif); done
  local n=${#bmps[@]}
  : > "$W/runs"
  for ((r = 0; r < runs; r++)); do
    once ours300 "$W/o.pdf" "$bench" colour300 "$W/o.pdf" "${bmps[@]}"
    once img2pdf "$W/a.pdf" img2pdf --pagesize Letter -o "$W/a.pdf" "${tifs[@]}"
    once tiff2pdf "$W/b.pdf" sh -c 'o=$1; shift; tiffcp "$@" "$o.tif" && tiff2pdf -z -o "$o" "$o.tif"; rm -f "$o.tif"' sh "$W/b.pdf" "${tifs[@]}"
    once ours75 "$W/s.pdf" "$bench" colour75 "$W/s.pdf" "${bmps[@]}"
    once im75 "$W/c.pdf" /usr/bin/convert "${bmps[@]}" -scale 25% -units PixelsPerInch -density 75 -compress Zip "$W/c.pdf"
    once oursbw "$W/g.pdf" "$bench" bw300 "$W/g.pdf" "${bmps[@]}"
  done
  report "$name" ours300 "$n"
  report "$name" img2pdf "$n" anchor
  report "$name" tiff2pdf "$n" anchor
  report "$name" ours75 "$n"
  report "$name" im75 "$n" anchor
  report "$name" oursbw "$n"
}
dirs=()
for k in "${kinds[@]}"; do run_kind "$k" "$pages/$k"; dirs+=("$pages/$k"); done
[ ${#kinds[@]} -gt 1 ] && run_kind all "${dirs[@]}"

echo "# ratios: speed = ours pages/s over anchor's, bytes = ours over anchor's"
awk '{t[$1" "$2] = $4; b[$1" "$2] = $5; if (!($1 in seen)) {seen[$1] = 1; order[++n] = $1}}
  END {printf "%-11s %14s %14s %14s %14s\n", "kind", "300:x tiff2pdf", "300:bytes/img", "75:x im", "75:bytes/im"
       for (i = 1; i <= n; i++) {k = order[i]
         printf "%-11s %14.2f %14.2f %14.2f %14.2f\n", k, t[k" tiff2pdf"] / t[k" ours300"],
           b[k" ours300"] / b[k" img2pdf"], t[k" im75"] / t[k" ours75"], b[k" ours75"] / b[k" im75"]}}' "$W/figures"
