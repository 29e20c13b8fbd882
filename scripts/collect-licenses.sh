#!/bin/bash
# Copies the licence notices of every library linked into the Windows programs into one folder,
# with an index: qpdf, libtiff, libjpeg-turbo and libdeflate from the sources that
# scripts/build-deps.sh built, zlib and the compiler's runtime from their Debian packages, and the
# dialogs' typeface that Pellacor carries (res/licences/).
# Usage: collect-licenses.sh DEPS_PREFIX OUT_DIR
set -euo pipefail
deps=$1 out=$2
mkdir -p "$out"
index=$out/THIRD-PARTY-NOTICES.txt
# Windows line ends, for Notepad.
printf '%s\r\n' "Pellacor's programs are linked statically with the libraries below. Each one's licence" \
  "notice is in the file named beside it." "" > "$index"

# One library: NAME VERSION LICENCE FILE...; each file is copied as NAME-BASENAME.txt.
notice() {
  local name=$1 version=$2 licence=$3 f copy files=()
  shift 3
  for f in "$@"; do
    [ -f "$f" ] || { echo "collect-licenses: no $f" >&2; exit 1; }
    copy=$name-$(basename "$f" | sed 's/\.[a-z]*$//').txt
    sed 's/\r$//; s/$/\r/' "$f" > "$out/$copy"
    files+=("$copy")
  done
  printf '%-22s %-28s %-36s %s\r\n' "$name" "$version" "$licence" "${files[*]}" >> "$index"
}

source_dir() {  # the unpacked Debian source of a package in the dependency prefix
  local d
  d=$(ls -d "$deps/src/$1"/*/ 2>/dev/null | head -n 1)
  [ -n "$d" ] || { echo "collect-licenses: no source of $1 in $deps/src" >&2; exit 1; }
  echo "${d%/}"
}
pkg_version() { dpkg-query -W -f='${Version}' "$1"; }

built() {  # the version scripts/build-deps.sh recorded for a library
  local v
  v=$(sed -n "s/^$1 //p" "$deps/VERSIONS" 2>/dev/null)
  [ -n "$v" ] || { echo "collect-licenses: $1 is not recorded in $deps/VERSIONS" >&2; exit 1; }
  echo "$v"
}

# Each found first: a failure inside an argument would not stop the script.
q=$(source_dir qpdf) t=$(source_dir tiff) j=$(source_dir libjpeg-turbo) d=$(source_dir libdeflate)
vq=$(built qpdf) vt=$(built libtiff) vj=$(built libjpeg-turbo) vd=$(built libdeflate)
vz=$(pkg_version libz-mingw-w64-dev) vg=$(pkg_version gcc-mingw-w64-x86-64-posix-runtime)
vm=$(pkg_version mingw-w64-x86-64-dev)
notice qpdf "$vq" "Apache-2.0" "$q/LICENSE.txt" "$q/NOTICE.md"
notice libtiff "$vt" "libtiff (BSD-like)" "$t/LICENSE.md"
notice libjpeg-turbo "$vj" "IJG, BSD-3-Clause, zlib" "$j/LICENSE.md" "$j/README.ijg"
notice libdeflate "$vd" "MIT" "$d/COPYING"
notice zlib "$vz" "zlib" /usr/share/doc/libz-mingw-w64-dev/copyright
notice gcc-runtime "$vg" "GPL-3 with the GCC Runtime Library Exception" \
  /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright
notice mingw-w64-runtime "$vm" "ZPL-2.1, MIT and others (winpthreads)" \
  /usr/share/doc/mingw-w64-x86-64-dev/copyright
notice dejavu-fonts "$(pkg_version fonts-dejavu-core)" "Bitstream Vera; DejaVu changes public domain" \
  "$(dirname "$0")/../res/licences/DejaVu-fonts.txt"
