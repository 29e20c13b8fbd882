# Sourced by the benchmark scripts: the repository, the benchmark pages, the native page benchmark
# and a Wine prefix of their own.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# PAGEDIR -> makes the 20 benchmark pages there unless they are there already.
bench_pages() {
  local shared
  shared=$(cd "$root/../shared/bench" 2> /dev/null && pwd || echo /work/shared/bench)
  [ -f "$1/bmp/p20.bmp" ] || bash "$shared/make-pages.sh" "$1" > /dev/null
}

# Builds pdf_bench in a release tree of its own; sets `bench` to the program.
bench_native() {
  local build=$root/build/h3-bench
  cmake -S "$root" -B "$build" -G Ninja -DPELLACOR_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release -DPELLACOR_WITH_APP=OFF > /dev/null
  cmake --build "$build" -j2 --target pdf_bench > /dev/null
  bench=$build/bin/pdf_bench
}

# Builds Pellacor and the driver's tools in a Windows release tree of its own, optimised as the
# native benchmark is; sets `bin` to its programs.
bench_windows() {
  local build=$root/build/win-bench
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release > /dev/null
  cmake --build "$build" -j2 --target Pellacor driverclient pellacor-launch > /dev/null
  bin=$build/bin
}

# A fresh Wine prefix and a scratch folder `work`, both gone when the script ends; `bin` is the
# Windows test tree's programs unless set already.
bench_wine() {
  . "$root/scripts/wine-prefix.sh"
  bin=${bin:-$root/build/win/bin}
  work=$(mktemp -d)
  prefix=$(new_wine_prefix)
  trap 'drop_wine_prefix "$prefix"; rm -rf "$work"' EXIT
  export WINEPREFIX=$prefix
  $WINESERVER -p
}
