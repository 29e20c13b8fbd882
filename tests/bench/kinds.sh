#!/bin/bash
# Page imaging by kind of page (make-kinds.py): for each kind and for the whole set, our pages per
# second and bytes beside img2pdf and tiffcp + tiff2pdf -z (colour 300 dpi) and ImageMagick's
# -scale 25% (colour 75 dpi), all from the same run; black and white is ours alone. Each figure is
# the median of RUNS runs; the spread (slowest over fastest run) shows the machine's noise.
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

# TOOL OUT CMD...: "median_wall spread peak_rss_kB bytes", wall times from RUNS runs
measure() {
  local out=$1; shift; local walls=() rss=0 e m
  for ((r = 0; r < runs; r++)); do
    rm -f "$out"
    /usr/bin/time -f '%e %M' -o "$W/t" "$@" > /dev/null 2>> "$W/err"
    read -r e m < <(tail -1 "$W/t"); walls+=("$e"); [ "$m" -gt "$rss" ] && rss=$m
  done
  printf '%s\n' "${walls[@]}" | sort -g | awk -v rss="$rss" -v bytes="$(stat -c %s "$out")" \
    '{w[NR] = $1} END {m = w[int((NR + 1) / 2)]; printf "%s %.2f %s %s\n", m, w[NR] / (w[1] > 0 ? w[1] : 1), rss, bytes}'
}

printf '# pages/s and bytes/page per tool (spread = slowest/fastest of %d runs); ratios ours/anchor\n' "$runs"
printf '%-11s %-7s %5s %8s %6s %10s %6s %9s\n' kind dpi pages pages/s spread bytes/page rss_MB anchor
report() {  # KIND LABEL PAGES MEASUREMENT
  read -r wall spread rss bytes <<< "$4"
  printf '%-11s %-7s %5d %8.2f %6.2f %10d %6d %9s\n' "$1" "$2" "$3" "$(echo "$3 / $wall" | bc -l)" \
    "$spread" $(( bytes / $3 )) $(( rss / 1024 )) "${5:-}"
  echo "$1 $2 $3 $wall $bytes" >> "$W/figures"
}
run_kind() {  # NAME DIRS...
  local name=$1; shift
  local bmps=() tifs=()
  for d in "$@"; do bmps+=("$d"/bmp/p*.bmp); tifs+=("$d"/tif24/p*.tif); done
  local n=${#bmps[@]}
  report "$name" ours300 "$n" "$(measure "$W/o.pdf" "$bench" colour300 "$W/o.pdf" "${bmps[@]}")"
  report "$name" img2pdf "$n" "$(measure "$W/a.pdf" img2pdf --pagesize Letter -o "$W/a.pdf" "${tifs[@]}")" anchor
  report "$name" tiff2pdf "$n" "$(measure "$W/b.pdf" sh -c 'o=$1; shift; tiffcp "$@" "$o.tif" && tiff2pdf -z -o "$o" "$o.tif"; rm -f "$o.tif"' sh "$W/b.pdf" "${tifs[@]}")" anchor
  report "$name" ours75 "$n" "$(measure "$W/s.pdf" "$bench" colour75 "$W/s.pdf" "${bmps[@]}")"
  report "$name" im75 "$n" "$(measure "$W/c.pdf" /usr/bin/convert "${bmps[@]}" -scale 25% -units PixelsPerInch -density 75 -compress Zip "$W/c.pdf")" anchor
  report "$name" oursbw "$n" "$(measure "$W/g.pdf" "$bench" bw300 "$W/g.pdf" "${bmps[@]}")"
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
