#!/bin/bash
# Builds the libFuzzer targets of the bitmap reader and of TIFF loading with clang (ASan and
# UBSan) and runs each for SECONDS (default 180) from a seed corpus made by the tests' builders.
# Usage: tests/imaging/fuzz/run.sh [SECONDS] [WORKDIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
secs=${1:-180}
work=${2:-/tmp/pellacor-fuzz}
mkdir -p "$work"
CXX=${CXX:-clang++-14}
flags=(-std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I"$root")
lib=(image.cpp bmp_reader.cpp tiff_stream.cpp tiff_reader.cpp tiff_writer.cpp file_io.cpp imaging_engine.cpp
     palette.cpp page_layout.cpp parallel.cpp)
pdfimage=(deflate.cpp deflate_blocks.cpp row_filter.cpp tiff_strips.cpp pdf_image.cpp)
$CXX "${flags[@]}" "$here/bmp_fuzz.cpp" "${lib[@]/#/$root/imaging/}" -ltiff -ldeflate -lz -o "$work/bmp_fuzz"
$CXX "${flags[@]}" "$here/tiff_fuzz.cpp" "${lib[@]/#/$root/imaging/}" "${pdfimage[@]/#/$root/pdfimage/}" \
  -ltiff -ldeflate -lz -o "$work/tiff_fuzz"
# Seeds: small valid files of several kinds.
mkdir -p "$work/bmp-corpus" "$work/tiff-corpus"
convert=/usr/bin/convert
if [ -x $convert ]; then
  for seed in "1 -monochrome" "4 -colors 16 -type Palette" "8 -colors 200 -type Palette" "24 -type TrueColor"; do
    set -- $seed
    $convert -size 13x7 gradient:red-blue "${@:2}" "$work/bmp-corpus/seed$1.bmp" 2>/dev/null || true
  done
  $convert -size 13x7 gradient:red-blue -compress LZW "$work/tiff-corpus/lzw.tif" 2>/dev/null || true
  $convert -size 13x7 gradient:black-white -monochrome -compress Group4 "$work/tiff-corpus/g4.tif" 2>/dev/null || true
  $convert -size 13x7 gradient:red-blue -compress Zip "$work/tiff-corpus/zip.tif" 2>/dev/null || true
fi
for t in ${FUZZ_TARGETS:-bmp tiff}; do
  echo "== ${t}_fuzz for ${secs}s"
  # Past finds seed the TIFF run; libFuzzer writes new inputs only to the first folder.
  seeds=()
  [ "$t" = tiff ] && seeds=("$here/../fixtures")
  "$work/${t}_fuzz" -max_total_time="$secs" -max_len=65536 -rss_limit_mb=2048 -print_final_stats=1 \
    "$work/$t-corpus" "${seeds[@]}" 2>&1 | grep -E 'stat::number_of_executed_units|Done|ERROR|SUMMARY|crash-' || true
done
